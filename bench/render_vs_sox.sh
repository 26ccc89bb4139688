#!/usr/bin/env bash
# Realtime factor of `brindle render` on a 60 s stereo file, file I/O included, with the heavy
# and the typical rack of racks.sh, against a sox effect chain measured in the same run.
# The three commands run in turn RUNS times (default 5); each is reported by its fastest run and
# its median, so a moment when the machine was busy with something else moves neither the best
# figure nor, on its own, the ratio between them.
# Usage: bench/render_vs_sox.sh [BUILD_DIR] [RUNS]   (a Release build; default build/)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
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

# Each run writes a file that does not exist yet, as a render usually does.
sox_run() {
    rm -f "$work/sox.wav"
    seconds sox "$work/in.wav" "$work/sox.wav" reverb chorus 0.7 0.9 55 0.4 0.25 2 -t \
        echo 0.8 0.88 60 0.4 phaser 0.89 0.85 1 0.24 2 -t equalizer 1000 1q 3 overdrive 10
}
brindle_run() { # rack array name
    local -n rack=$1
    rm -f "$work/$1.wav"
    seconds "$build/brindle" render --plugin "$build/brindle.so" --tail 0 "${rack[@]}" \
        "$work/in.wav" "$work/$1.wav"
}

declare -A times=()
for ((run = 0; run < runs; ++run)); do
    times[sox]+="$(sox_run) "
    times[heavy]+="$(brindle_run heavy) "
    times[typical]+="$(brindle_run typical) "
done

best() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | head -1; }
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }

sox_best=$(best sox)
sox_median=$(median sox)
report() { # name, key
    local fast mid
    fast=$(best "$2")
    mid=$(median "$2")
    printf "%-24s best %5.3f s %6.1fx realtime %5.2fx the sox chain's speed" "$1" "$fast" \
        "$(echo "60 / $fast" | bc -l)" "$(echo "$sox_best / $fast" | bc -l)"
    printf "   median %5.3f s %5.2fx\n" "$mid" "$(echo "$sox_median / $mid" | bc -l)"
}
echo "$runs runs of each, in turn"
report "sox chain" sox
report "brindle, heavy rack" heavy
report "brindle, typical rack" typical
