#!/usr/bin/env bash
# brindle.clap as a real CLAP host scans it: Qtractor's plug-in scanner (qtractor_plugin_scan,
# from Debian's qtractor package) reads "CLAP:<file>" lines on its standard input and answers a
# line "CLAP|name|audio in:out|MIDI in:out|parameters in:out|flags|file|index|id" for each
# plug-in it could instantiate. Brindle must show with 2 audio inputs and outputs, a MIDI input,
# every parameter of the VST 2.x build but the five reserved ones, and an editor.
# Usage: qtractor_scan.sh BRINDLE_CLI BRINDLE_SO BRINDLE_CLAP. Exits 77 (skipped) without the
# scanner.
set -euo pipefail
cli=$1
so=$2
clap=$(realpath "$3")
scanner=$(ls /usr/lib/*/qtractor/qtractor_plugin_scan 2>/dev/null | head -n 1 || true)
[ -x "$scanner" ] || { echo "no qtractor_plugin_scan: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BRINDLE_HOME=$work/home
# The scanner keeps its settings below the home folder: a private one.
export HOME=$work

# A plug-in built with the sanitizers needs their run-time libraries loaded first; the scanner
# is not ours, so its own leaks are not reported.
preload=$(ldd "$clap" | awk '/lib(asan|ubsan)\.so/ {print $3}' | tr '\n' ' ')
if [ -n "$preload" ]; then
    export LD_PRELOAD="$preload"
    export ASAN_OPTIONS=detect_leaks=0
fi
echo "CLAP:$clap" | "$scanner" >"$work/scan" 2>"$work/errors" || true
unset LD_PRELOAD
line=$(grep '^CLAP|' "$work/scan" | head -n 1 || true)
if [ -z "$line" ]; then
    echo "the scanner reported no CLAP plug-in in $clap:" >&2
    cat "$work/scan" "$work/errors" >&2
    exit 1
fi
echo "scanner: $line"

vst_params=$("$cli" info "$so" | awk '$1 == "parameters" {print $2}')
expected_params=$((vst_params - 5))
IFS='|' read -r type name audio midi params flags file _ <<<"$line"
failures=0
expect() { # what, actual, expected
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: $2, expected $3" >&2
        failures=$((failures + 1))
    fi
}
expect "type" "$type" "CLAP"
expect "name" "$name" "Brindle"
expect "audio inputs:outputs" "$audio" "2:2"
expect "MIDI inputs:outputs" "$midi" "1:0"
expect "parameters" "$params" "$expected_params:0"
expect "file" "$file" "$clap"
[[ ",$flags," == *",GUI,"* ]] || { echo "FAIL flags: $flags has no GUI" >&2; failures=$((failures + 1)); }
((failures == 0)) || exit 1
echo "Qtractor's scanner: Brindle, 2 audio in and out, a MIDI input, $expected_params parameters, an editor"
