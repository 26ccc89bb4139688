#!/usr/bin/env bash
# Fails when a test outside threads/ and realtime/ starts a thread: such a test would miss the
# "threads" label and so the ThreadSanitizer run. Usage: threads_tests_carry_their_label.sh TESTS
set -euo pipefail
tests=${1:?the tests folder}
found=$(grep -rlE 'std::(thread|jthread|async)\b|pthread_create' "$tests" \
    --include='*.cpp' --include='*.h' \
    | grep -vE "^$tests/(threads|realtime)/" || true)
if [[ -n $found ]]; then
    echo "These test files start threads; move their threaded tests to $tests/threads/:" >&2
    echo "$found" >&2
    exit 1
fi
