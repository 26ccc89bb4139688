#!/usr/bin/env bash
# Runs a program that is not ours (an LV2 tool or host) that loads the plug-in binary $1: where
# the binary was built with the sanitizers their run-time libraries are preloaded, and the
# program's own leaks are not reported.
# Usage: with_plugin_runtime.sh BINARY PROGRAM [ARGUMENT...]
set -euo pipefail
binary=$1
shift
preload=$(ldd "$binary" | awk '/lib(asan|ubsan)\.so/ {print $3}' | tr '\n' ' ')
if [ -n "$preload" ]; then
    export LD_PRELOAD="$preload"
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
fi
exec "$@"
