#!/usr/bin/env bash
# Renders 60 s of a fixed music-like signal through every rack of racks.sh (typical, heavy and
# every unit alone) and compares each with the reference render of the same rack in REF_DIR:
# prints the relative RMS difference in dB (difference RMS over reference RMS, both channels),
# or "identical". Where REF_DIR has no render of a rack yet, this build's render becomes the
# reference (run it once with the build of the commit to compare against).
# Usage: bench/compare_renders.sh REF_DIR [BUILD_DIR]   (default build/)
set -euo pipefail
ref=${1:?usage: bench/compare_renders.sh REF_DIR [BUILD_DIR]}
build=${2:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$ref"
source "$(dirname "$0")/racks.sh"

# The input is made once and kept with the references: both sides render the same samples.
if [ ! -f "$ref/in.wav" ]; then
    sox -R -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 60 pinknoise \
        synth 60 sine mix 220-880 tremolo 3 40 gain -6
    mv "$work/in.wav" "$ref/in.wav"
fi

# Relative RMS difference of two float WAV files in dB, "identical" when every sample is equal.
difference() {
    python3 - "$1" "$2" <<'EOF'
import array, math, struct, sys

def samples(path):
    data = open(path, "rb").read()
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            if fmt is None or fmt[5] != 32 or fmt[0] not in (3, 0xFFFE):
                sys.exit(path + ": not a 32-bit float WAV file")
            values = array.array("f")
            values.frombytes(body[:len(body) // 4 * 4])
            return values
        pos += 8 + size + (size & 1)
    sys.exit(path + ": no data chunk")

test, reference = samples(sys.argv[1]), samples(sys.argv[2])
if len(test) != len(reference):
    print("length differs: %d against %d samples" % (len(test), len(reference)))
    sys.exit(0)
noise = sum((a - b) * (a - b) for a, b in zip(test, reference))
power = sum(b * b for b in reference)
if noise == 0:
    print("identical")
elif power == 0:
    print("reference silent, difference %.3g" % math.sqrt(noise / len(test)))
else:
    print("%8.1f dB" % (10 * math.log10(noise / power)))
EOF
}

compare() { # name, options...
    local name=$1
    shift
    "$build/brindle" render --plugin "$build/brindle.so" --tail 0 --bits 32f "$@" \
        "$ref/in.wav" "$work/$name.wav" >/dev/null 2>&1
    if [ -f "$ref/$name.wav" ]; then
        printf "%-18s %s\n" "$name" "$(difference "$work/$name.wav" "$ref/$name.wav")"
    else
        cp "$work/$name.wav" "$ref/$name.wav"
        printf "%-18s reference written\n" "$name"
    fi
}

compare typical "${typical[@]}"
compare heavy "${heavy[@]}"
for unit in "${unit_racks[@]}"; do
    unit_options "$unit"
    compare "$unit" "${options[@]}"
done
