#!/usr/bin/env bash
# Instructions per second of audio of `brindle render` for the heavy and the typical rack (and
# for silence after the tail), counted by callgrind: unlike wall-clock time the count repeats to
# the last digits on a busy machine. The fixed cost of loading the plug-in is taken out by
# rendering two lengths and dividing the difference by the extra seconds.
# Usage: bench/callgrind_racks.sh [BUILD_DIR] [KEEP_DIR]   (a Release build; default build/;
# with KEEP_DIR the callgrind output files of the long runs stay there for callgrind_annotate)
set -euo pipefail
build=${1:-build}
keep=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/racks.sh"
short=1
long=3
for s in $short $long; do
    sox -n -r 44100 -c 2 -b 16 "$work/in$s.wav" synth $s pinknoise synth $s sine mix 220-880 \
        tremolo 3 40 gain -6
    sox -D -n -r 44100 -c 2 -b 16 "$work/silence$s.wav" trim 0 $s # -D: no dither, true zeros
done

count() { # name, input, options...: instructions of one render
    local name=$1 input=$2
    shift 2
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$build/brindle" render \
        --plugin "$build/brindle.so" --tail 0 "$@" "$input" "$work/$name.wav" >/dev/null 2>&1
    grep '^summary:' "$work/$name.out" | awk '{print $2}'
}

measure() { # name, input stem, options...
    local name=$1 stem=$2
    shift 2
    local a b
    a=$(count "$name-$short" "$work/$stem$short.wav" "$@")
    b=$(count "$name-$long" "$work/$stem$long.wav" "$@")
    [ -n "$keep" ] && cp "$work/$name-$long.out" "$keep/callgrind.$name.out"
    printf "%-30s %14.0f instructions per second of audio\n" "$name" \
        "$(echo "($b - $a) / ($long - $short)" | bc -l)"
}

measure heavy in "${heavy[@]}"
measure typical in "${typical[@]}"
# Long after the last signal the chain is idle: it should cost what the plug-in with its
# effects off costs.
measure heavy-silence silence "${heavy[@]}"
measure effects-off-silence silence --set FxPower=0
