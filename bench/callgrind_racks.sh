#!/usr/bin/env bash
# Instructions per second of audio of `brindle render` for the typical and the heavy rack, every
# unit alone, the rack with every unit off (the engine's own floor) and silence after the tail,
# counted by callgrind: unlike wall-clock time the count repeats to the last digits on a busy
# machine. The fixed cost of loading the plug-in is taken out by rendering two lengths and
# dividing the difference by the extra seconds. "start" is the whole count of a 0.1 s render
# with the chorus on: loading, the first instance's tables and the first blocks.
# Usage: bench/callgrind_racks.sh [BUILD_DIR] [KEEP_DIR] [RACK...]   (a Release build; default
# build/; with KEEP_DIR the callgrind output files of the long runs stay there for
# callgrind_annotate; RACK names limit the run to those racks)
set -euo pipefail
build=${1:-build}
keep=${2:-}
shift $(($# < 2 ? $# : 2))
only=" $* "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/racks.sh"
short=1
long=3
for s in 0.1 $short $long; do
    sox -R -n -r 44100 -c 2 -b 16 "$work/in$s.wav" synth $s pinknoise synth $s sine mix 220-880 \
        tremolo 3 40 gain -6
    sox -R -D -n -r 44100 -c 2 -b 16 "$work/silence$s.wav" trim 0 $s # -D: no dither, true zeros
done

wanted() { [ "$only" = "  " ] || [[ $only == *" $1 "* ]]; }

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
    wanted "$name" || return 0
    local a b
    a=$(count "$name-$short" "$work/$stem$short.wav" "$@")
    b=$(count "$name-$long" "$work/$stem$long.wav" "$@")
    if [ -n "$keep" ]; then cp "$work/$name-$long.out" "$keep/callgrind.$name.out"; fi
    printf "%-22s %14.0f instructions per second of audio\n" "$name" \
        "$(echo "($b - $a) / ($long - $short)" | bc -l)"
}

measure typical in "${typical[@]}"
measure heavy in "${heavy[@]}"
for unit in "${unit_racks[@]}"; do
    unit_options "$unit"
    measure "$unit" in "${options[@]}"
done
measure units-off in --set FxPower=1
# Long after the last signal the chain is idle: it should cost what the plug-in with its
# effects off costs.
measure heavy-silence silence "${heavy[@]}"
measure effects-off-silence silence --set FxPower=0
if wanted start; then
    printf "%-22s %14s instructions in all (0.1 s render, chorus on)\n" start \
        "$(count start "$work/in0.1.wav" --set FxPower=1 --set ChrsOn=1)"
    if [ -n "$keep" ]; then cp "$work/start.out" "$keep/callgrind.start.out"; fi
fi
