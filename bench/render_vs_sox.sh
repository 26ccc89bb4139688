#!/usr/bin/env bash
# Realtime factor of `brindle render` on a 60 s stereo file, file I/O included, with the heavy
# and the typical rack of racks.sh, against a sox effect chain measured in the same run.
# Usage: bench/render_vs_sox.sh [BUILD_DIR]   (a Release build; default build/)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 pinknoise synth 60 sine mix 220-880 \
    tremolo 3 40 gain -6

source "$(dirname "$0")/racks.sh"

seconds() { # runs a command, prints its wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

sox_time=$(seconds sox "$work/in.wav" "$work/sox.wav" reverb chorus 0.7 0.9 55 0.4 0.25 2 -t \
    echo 0.8 0.88 60 0.4 phaser 0.89 0.85 1 0.24 2 -t equalizer 1000 1q 3 overdrive 10)
heavy_time=$(seconds "$build/brindle" render --plugin "$build/brindle.so" --tail 0 "${heavy[@]}" \
    "$work/in.wav" "$work/heavy.wav")
typical_time=$(seconds "$build/brindle" render --plugin "$build/brindle.so" --tail 0 \
    "${typical[@]}" "$work/in.wav" "$work/typical.wav")

report() { # name, seconds
    printf "%-24s %7.2f s  %7.1fx realtime  %5.2fx the sox chain's speed\n" "$1" "$2" \
        "$(echo "60 / $2" | bc -l)" "$(echo "$sox_time / $2" | bc -l)"
}
report "sox chain" "$sox_time"
report "brindle, heavy rack" "$heavy_time"
report "brindle, typical rack" "$typical_time"
