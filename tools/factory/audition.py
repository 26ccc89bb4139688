#!/usr/bin/env python3
"""Audition the factory bank source: render every program through `brindle render --set ...`
and check that each output is finite, not silent, peaks at most 0 dBFS and differs from every
other program. Also checks that every sub-preset sets only parameters of its own group.

Usage: tools/factory/audition.py [--build build] [--bank resources/factory/factory_bank.txt]
                                 [--input t.wav] [--work DIR] [--only N,N,...]

Without --input a test signal is made with sox: a kick and hi-hat pattern at 120 BPM plus a
plucked C major chord, 4 s of stereo at 44100 Hz peaking at -3 dBFS. Needs python3 and sox only.
"""

import argparse
import array
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

RATE = 44100
TAIL = 2.0
FRAME = 441  # 10 ms analysis frames

# Sub-preset groups: plug-in parameter indices of their members.
GROUPS = {
    "Reverb": set(range(22, 45)) | {311, 312},
    "Chorus": set(range(134, 163)),
    "Distortion": set(range(45, 84)) | {325, 326},
    "XFilter": set(range(163, 215)),
    "Phaser": set(range(84, 109)),
    "Delay": set(range(109, 134)),
    "Eq": set(range(215, 233)),
    "Fx": set(range(10, 301)),
}


def parse_bank(path):
    programs, subpresets = [], []
    current = None
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"^\[program (\d+)\]\s*(.*)$", line)
        if m:
            current = {"kind": "program", "number": int(m.group(1)), "name": m.group(2),
                       "values": [], "line": number}
            programs.append(current)
            continue
        m = re.match(r"^\[subpreset ([^\]]+)\]\s*(.*)$", line)
        if m:
            current = {"kind": "subpreset", "group": m.group(1), "name": m.group(2),
                       "values": [], "line": number}
            subpresets.append(current)
            continue
        if "=" not in line or current is None:
            sys.exit(f"{path}:{number}: cannot read: {line}")
        name, value = line.split("=", 1)
        current["values"].append((name.strip(), float(value.strip()), number))
    return programs, subpresets


def read_params(brindle, plugin):
    out = subprocess.run([brindle, "params", plugin], check=True, capture_output=True,
                         text=True).stdout
    params = {}
    for line in out.splitlines()[1:]:
        m = re.match(r"^\s*(\d+)\s{2}(.+?)\s{2,}", line)
        if m:
            params[m.group(2).strip()] = int(m.group(1))
    return params


def make_signal(path, work):
    def sox(*args):
        subprocess.run(["sox", *args], check=True, capture_output=True)

    j = lambda n: os.path.join(work, n)
    sox("-n", "-r", str(RATE), "-c", "2", j("chord.wav"), "synth", "4", "pluck", "C3", "pluck",
        "E3", "pluck", "G3", "pluck", "C4", "gain", "-6")
    sox("-n", "-r", str(RATE), "-c", "1", j("kick.wav"), "synth", "0.25", "sine", "120:45",
        "fade", "q", "0", "0.25", "0.2", "pad", "0", "0.25")
    sox("-n", "-r", str(RATE), "-c", "1", j("hat.wav"), "synth", "0.03", "whitenoise", "gain",
        "-6", "highpass", "5000", "fade", "q", "0", "0.03", "0.028", "pad", "0.25", "0.22")
    sox("-m", j("kick.wav"), j("hat.wav"), j("beat1.wav"))
    sox(j("beat1.wav"), j("beat.wav"), "repeat", "7", "remix", "1", "1")
    sox("-m", j("beat.wav"), j("chord.wav"), path, "norm", "-3")


def read_float_wav(path):
    """Samples of a 32-bit float stereo WAV file, interleaved (read directly: no clipping)."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt = 12, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            if fmt is None or fmt[1] != 2 or fmt[5] != 32 or fmt[0] not in (3, 0xFFFE):
                raise ValueError(f"{path}: expected 32-bit float stereo, got {fmt}")
            data = array.array("f")
            data.frombytes(body[:len(body) // 4 * 4])
            return data
        pos += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data chunk")


def features(wav_path):
    data = read_float_wav(wav_path)
    finite = all(math.isfinite(x) for x in data)
    peak = max((abs(x) for x in data), default=0.0) if finite else float("inf")
    n = len(data) // 2
    total = 0.0
    side = 0.0
    # Three bands per channel from two one-pole low passes (about 250 Hz and 3 kHz).
    a_lo = math.exp(-2 * math.pi * 250 / RATE)
    a_hi = math.exp(-2 * math.pi * 3000 / RATE)
    bands = []  # per frame: 6 energies
    state = [0.0] * 4
    acc = [0.0] * 6
    for i in range(n):
        l = data[2 * i] if finite else 0.0
        r = data[2 * i + 1] if finite else 0.0
        total += l * l + r * r
        d = l - r
        side += d * d
        for c, x in ((0, l), (1, r)):
            lo = state[2 * c] = a_lo * state[2 * c] + (1 - a_lo) * x
            mid = state[2 * c + 1] = a_hi * state[2 * c + 1] + (1 - a_hi) * x
            acc[3 * c] += lo * lo
            acc[3 * c + 1] += (mid - lo) * (mid - lo)
            acc[3 * c + 2] += (x - mid) * (x - mid)
        if (i + 1) % FRAME == 0:
            bands.append([10 * math.log10(e / FRAME + 1e-10) for e in acc])
            acc = [0.0] * 6
    rms = math.sqrt(total / max(2 * n, 1))
    tail_start = int(4.0 * RATE / FRAME)
    tail = [max(b) for b in bands[tail_start:]]
    return {
        "finite": finite,
        "peak_db": 20 * math.log10(peak) if peak > 0 else -999.0,
        "rms_db": 20 * math.log10(rms) if rms > 0 else -999.0,
        "side_db": 10 * math.log10(side / max(n, 1) + 1e-20) - 20 * math.log10(rms + 1e-20),
        "tail_db": max(tail) if tail else -100.0,
        "bands": bands,
    }


def flat_bands(f):
    """The band envelopes as one flat list, floored at -70 dB."""
    return [max(x, -70.0) for frame in f["bands"] for x in frame]


def distance(a, b):
    """Mean absolute difference in dB over the band envelopes (floor -70 dB)."""
    diffs = [abs(x - y) for x, y in zip(a, b) if x > -70.0 or y > -70.0]
    return sum(diffs) / len(diffs) if diffs else 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--bank", default="resources/factory/factory_bank.txt")
    ap.add_argument("--input")
    ap.add_argument("--work")
    ap.add_argument("--only")
    args = ap.parse_args()

    brindle = os.path.join(args.build, "brindle")
    plugin = os.path.join(args.build, "brindle.so")
    work = args.work or tempfile.mkdtemp(prefix="brindle-audition-")
    os.makedirs(work, exist_ok=True)
    signal = args.input or os.path.join(work, "signal.wav")
    if not args.input:
        make_signal(signal, work)

    programs, subpresets = parse_bank(args.bank)
    params = read_params(brindle, plugin)
    problems = []

    numbers = [p["number"] for p in programs]
    if numbers != list(range(len(programs))):
        problems.append("program numbers are not 0, 1, 2, ... in order")
    for entry in programs + subpresets:
        if len(entry["name"]) > 24:
            problems.append(f"line {entry['line']}: name longer than 24: {entry['name']}")
        seen = set()
        for name, value, line in entry["values"]:
            if name not in params:
                problems.append(f"line {line}: unknown parameter {name}")
            elif name in seen:
                problems.append(f"line {line}: {name} set twice")
            seen.add(name)
            if entry["kind"] == "subpreset":
                members = GROUPS.get(entry["group"])
                if members is None:
                    problems.append(f"line {line}: unknown group {entry['group']}")
                elif params.get(name) not in members:
                    problems.append(f"line {line}: {name} is not in group {entry['group']}")
    counts = {}
    for s in subpresets:
        counts[s["group"]] = counts.get(s["group"], 0) + 1

    only = set(int(x) for x in args.only.split(",")) if args.only else None
    results = {}
    for p in programs:
        if only is not None and p["number"] not in only:
            continue
        out = os.path.join(work, f"p{p['number']:03d}.wav")
        cmd = [brindle, "render", "--plugin", plugin, "--tail", str(TAIL)]
        for name, value, _ in p["values"]:
            cmd += ["--set", f"{name}={value:g}"]
        cmd += [signal, out]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            problems.append(f"program {p['number']}: render failed: {r.stderr.strip()}")
            continue
        results[p["number"]] = features(out)

    print(f"{'num':>3}  {'name':24}  {'peak':>6}  {'rms':>6}  {'side':>6}  {'tail':>6}  nearest")
    names = {p["number"]: p["name"] for p in programs}
    keys = sorted(results)
    flats = {k: flat_bands(results[k]) for k in keys}
    pair = {}
    for i, k in enumerate(keys):
        for o in keys[i + 1:]:
            pair[(k, o)] = pair[(o, k)] = distance(flats[k], flats[o])
    nearest_all = []
    for k in keys:
        f = results[k]
        best, best_d = None, float("inf")
        for o in keys:
            if o != k and pair[(k, o)] < best_d:
                best, best_d = o, pair[(k, o)]
        nearest_all.append(best_d)
        print(f"{k:3d}  {names[k]:24}  {f['peak_db']:6.1f}  {f['rms_db']:6.1f}  "
              f"{f['side_db']:6.1f}  {f['tail_db']:6.1f}  {best} ({best_d:.2f} dB)")
        if not f["finite"]:
            problems.append(f"program {k}: output not finite")
        if f["peak_db"] > 0.0:
            problems.append(f"program {k}: peak {f['peak_db']:.1f} dBFS above 0")
        if f["rms_db"] < -40.0:
            problems.append(f"program {k}: nearly silent (RMS {f['rms_db']:.1f} dBFS)")
        if best is not None and best_d < 0.5:
            problems.append(f"program {k}: close to program {best} ({best_d:.2f} dB)")
    if nearest_all:
        print(f"smallest nearest-neighbour distance {min(nearest_all):.2f} dB, "
              f"median {sorted(nearest_all)[len(nearest_all) // 2]:.2f} dB")
    print("sub-presets:", ", ".join(f"{g} {n}" for g, n in counts.items()))
    for line in problems:
        print("PROBLEM:", line)
    print(f"work files in {work}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
