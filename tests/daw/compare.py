#!/usr/bin/env python3
"""Checks the exports and session files of scripts/daw-check; prints one PASS/FAIL line.

  compare.py reference LABEL EXPORT.wav SOURCE_L.wav SOURCE_R.wav
      PASS when the export equals the mono source files channel by channel (within -120 dBFS)
      after the region's 64-sample fade-in: the track without the plug-in checks Ardour's path.
  compare.py sane FILE.wav
      Exit status 1 when a sample is not finite or beyond +-4 (a corrupted export).
  compare.py chunk LABEL SESSION.ardour
      PASS when the session holds the plug-in's bank: a non-empty chunk for the (first) Linux
      VST plug-in in the session file, or for an LV2 plug-in a state file in the session's
      plugins folder with a non-empty bank property.
  compare.py quieter LABEL FILE.wav UNTIL FROM DB
      PASS when the peak from sample FROM on is at least DB dB below the peak over samples 4000
      to UNTIL (an automated level heard in an export).
  compare.py align LABEL WITH.wav WITHOUT.wav [FROM]
      WITH is the track through Brindle, WITHOUT the same region without it. Finds the lag of WITH
      against WITHOUT by cross-correlation (within +-1024 samples) and the level of their
      difference as exported (no shift), over the whole file and from sample FROM on (default
      4000: after the priming tone, which a fresh instance's volume ramp fades in). PASS when the
      lag is 0 and the difference from FROM on is at most -90 dBFS (all units off, unity gain:
      the plug-in is then transparent).
  compare.py equal LABEL A.wav B.wav [FROM [LIMIT_DB [SKIP_FROM SKIP_TO]]]
      PASS when the two exports have the same length, A is not silent and their largest sample
      difference from sample FROM on (default 4000), samples SKIP_FROM to SKIP_TO left out, is
      at most LIMIT_DB dBFS (default -100).
      The differences over the whole file and from sample 4000 on are shown too: two fresh
      instances differ a little over their first period of signal (the volume ramp of a fresh
      instance, see README.md), then match exactly.

Standard library only: reads 16/24/32-bit integer and 32-bit float WAV (plain or BWF).
"""
import math
import struct
import sys
from array import array

MAX_LAG = 1024


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos : pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8 : pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", body, 0)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        samples = array("f", frames)
    elif tag == 1 and bits in (16, 32):
        raw = array("h" if bits == 16 else "i", frames)
        scale = 1.0 / (1 << (bits - 1))
        samples = array("d", (v * scale for v in raw))
    elif tag == 1 and bits == 24:
        scale = 1.0 / (1 << 23)
        samples = array(
            "d",
            (int.from_bytes(frames[i : i + 3], "little", signed=True) * scale
             for i in range(0, len(frames) - 2, 3)),
        )
    else:
        raise SystemExit(f"{path}: unsupported WAV format {tag}/{bits} bits")
    if sys.byteorder != "little" and samples.typecode == "f":
        samples.byteswap()
    return rate, channels, [samples[c::channels] for c in range(channels)]


def db(value):
    return -math.inf if value <= 0 else 20 * math.log10(value)


def fmt_db(value):
    return "-inf dBFS" if value == -math.inf else f"{value:.1f} dBFS"


def peak(channels):
    return max((max(abs(v) for v in ch) for ch in channels), default=0.0)


def max_diff(a, b, lag=0, gain=1.0, start=0):
    """Largest |a[i + lag] - gain * b[i]| over the common range from i = start, all channels."""
    worst = 0.0
    for ca, cb in zip(a, b):
        lo, hi = max(start, -lag), min(len(cb), len(ca) - lag)
        for i in range(lo, hi):
            d = abs(ca[i + lag] - gain * cb[i])
            if d > worst:
                worst = d
    return worst


def best_lag(a, b, start):
    """Lag of a against b maximising their cross-correlation, and the gain a/b at that lag.

    The reference b is sparse (clicks and short bursts), so the correlation sums only over b's
    first 2000 non-zero samples from `start` on (a click, then a burst): fast enough in plain
    Python, and clear of the periodic priming tone."""
    support = []
    for c, cb in enumerate(b):
        nz = [i for i in range(start, len(cb)) if abs(cb[i]) > 1e-6][:2000]
        support.append(nz)
    energy = sum(b[c][i] ** 2 for c, nz in enumerate(support) for i in nz)
    best, best_value = 0, -math.inf
    for lag in range(-MAX_LAG, MAX_LAG + 1):
        s = 0.0
        for c, nz in enumerate(support):
            ca, cb = a[c], b[c]
            n = len(ca)
            for i in nz:
                j = i + lag
                if 0 <= j < n:
                    s += ca[j] * cb[i]
        if s > best_value:
            best, best_value = lag, s
    return best, (best_value / energy if energy > 0 else 0.0)


def align(label, with_path, without_path, start=4000):
    rate_a, _, a = read_wav(with_path)
    rate_b, _, b = read_wav(without_path)
    if rate_a != rate_b:
        raise SystemExit("sample rates differ")
    lag, gain = best_lag(a, b, start)
    whole = db(max_diff(a, b))
    later = db(max_diff(a, b, start=start))
    aligned = db(max_diff(a, b, lag, gain, start=start))
    level = db(peak(b))
    ok = lag == 0 and later <= -90.0 and level > -20.0
    print(f"{'PASS' if ok else 'FAIL'} {label}: lag {lag} samples "
          f"({lag * 1000.0 / rate_a:.3f} ms), gain {gain:.6f}, difference as exported "
          f"{fmt_db(whole)} whole, {fmt_db(later)} from sample {start} "
          f"({fmt_db(aligned)} after shifting by the lag and gain), signal peak {fmt_db(level)}")
    return 0 if ok else 1


def equal(label, a_path, b_path, start=4000, limit_db=-100.0, skip=None):
    _, _, a = read_wav(a_path)
    _, _, b = read_wav(b_path)
    same_length = [len(c) for c in a] == [len(c) for c in b]
    whole = db(max_diff(a, b))
    early = db(max_diff(a, b, start=4000))
    if skip:
        cut = lambda chans, lo, hi: [c[lo:hi] for c in chans]
        later = db(max(max_diff(cut(a, 0, skip[0]), cut(b, 0, skip[0]), start=start),
                       max_diff(cut(a, skip[1], None), cut(b, skip[1], None))))
    else:
        later = db(max_diff(a, b, start=start))
    level = db(peak(a))
    ok = same_length and later <= limit_db and level > -40.0
    left_out = f", samples {skip[0]} to {skip[1]} left out" if skip else ""
    print(f"{'PASS' if ok else 'FAIL'} {label}: max difference {fmt_db(later)} from sample "
          f"{start} on{left_out} (limit {limit_db:.0f} dBFS); {fmt_db(whole)} whole, {fmt_db(early)} "
          f"from sample 4000; peaks {fmt_db(level)} / {fmt_db(db(peak(b)))}, "
          f"{len(a[0])} / {len(b[0])} frames")
    return 0 if ok else 1


LV2_BANK_KEY = "urn:zentrope:brindle#bank"


def lv2_bank(session_file):
    """Size of the bank property in the LV2 state files Ardour wrote beside a session, or None
    when there is none."""
    import base64
    import glob
    import os
    import re

    folder = os.path.dirname(os.path.abspath(session_file))
    best = None
    for path in glob.glob(os.path.join(folder, "plugins", "*", "state*", "*.ttl")):
        text = open(path, encoding="utf-8", errors="replace").read()
        # The chunk is written as base64 in a long ("""...""") or a short ("...") string.
        found = re.search(r"<" + re.escape(LV2_BANK_KEY) + r'>\s*(?:"""(.*?)"""|"([^"]*)")', text,
                          re.S)
        if found:
            encoded = found.group(1) if found.group(1) is not None else found.group(2)
            size = len(base64.b64decode(re.sub(r"\s", "", encoded)))
            best = max(best or 0, size)
    return best


def chunk(label, session_file):
    """The plug-in chunk Ardour stored for the first Linux VST in a session file, or the bank in
    an LV2 plug-in's state files."""
    import base64
    import xml.etree.ElementTree as ET

    root = ET.parse(session_file)
    if root.find(".//lxvst") is None and root.find(".//lv2") is not None:
        size = lv2_bank(session_file)
        ok = bool(size)
        what = f"LV2 state with a bank of {size} bytes" if ok else "no LV2 state with the bank"
        print(f"{'PASS' if ok else 'FAIL'} {label}: {what}")
        return 0 if ok else 1
    node = root.find(".//lxvst")
    if node is None:
        print(f"FAIL {label}: no Linux VST state in {session_file}")
        return 1
    data = node.find("chunk")
    size = len(base64.b64decode(data.text or "")) if data is not None else 0
    ok = size > 0
    what = f"{size} bytes" if ok else "no chunk: Ardour stored only the parameter values"
    print(f"{'PASS' if ok else 'FAIL'} {label}: {what}")
    return 0 if ok else 1


def reference(label, export_path, *source_paths):
    """The track without the plug-in must export exactly the region's source files, after the
    region's default 64-sample fade-in."""
    _, _, a = read_wav(export_path)
    sources = [read_wav(p)[2][0] for p in source_paths]
    diff = db(max_diff(a, sources, start=64))
    ok = diff <= -120.0 and len(a) == len(sources)
    print(f"{'PASS' if ok else 'FAIL'} {label}: max difference {fmt_db(diff)} from sample 64 "
          f"(after the region's fade-in; limit -120 dBFS)")
    return 0 if ok else 1


def quieter(label, path, until, start, least_db):
    _, _, channels = read_wav(path)
    early = db(max((max(abs(v) for v in ch[4000:until]) for ch in channels), default=0.0))
    late = db(max((max(abs(v) for v in ch[start:]) for ch in channels), default=0.0))
    ok = late <= early - least_db
    print(f"{'PASS' if ok else 'FAIL'} {label}: peak {fmt_db(early)} before sample {until}, "
          f"{fmt_db(late)} from sample {start} on (at least {least_db:g} dB quieter)")
    return 0 if ok else 1


def sane(path):
    """Exit status 0 when every sample is finite and within +-4: a corrupted export (Ardour 7.3's
    session tool sometimes writes values like 1e23) is not worth comparing."""
    _, _, channels = read_wav(path)
    for ch in channels:
        for v in ch:
            if not (-4.0 <= v <= 4.0):
                print(f"{path}: sample value {v}")
                return 1
    return 0


def main(argv):
    if len(argv) >= 5 and argv[1] == "reference":
        return reference(argv[2], argv[3], *argv[4:])
    if len(argv) == 3 and argv[1] == "sane":
        return sane(argv[2])
    if len(argv) >= 4 and argv[1] == "chunk":
        return chunk(argv[2], argv[3])
    if len(argv) >= 5 and argv[1] == "align":
        return align(argv[2], argv[3], argv[4], *(int(v) for v in argv[5:6]))
    if len(argv) == 7 and argv[1] == "quieter":
        return quieter(argv[2], argv[3], int(argv[4]), int(argv[5]), float(argv[6]))
    if len(argv) >= 5 and argv[1] == "equal":
        start = int(argv[5]) if len(argv) > 5 else 4000
        limit = float(argv[6]) if len(argv) > 6 else -100.0
        skip = (int(argv[7]), int(argv[8])) if len(argv) > 8 else None
        return equal(argv[2], argv[3], argv[4], start, limit, skip)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
