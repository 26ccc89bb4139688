#!/usr/bin/env python3
"""Writes the "XWAVE_NOISE" resource: 20000 little-endian float32 samples of white noise,
uniform in -1..1, from a fixed seed so the file is the same on every run.

Usage: tools/noisegen/noisegen.py [OUTPUT]   (default resources/data/xwave_noise.bin)
"""
import os
import random
import struct
import sys

SAMPLES = 20000
SEED = 0x58574E53  # fixed: the table must never change between builds


def noise_bytes():
    generator = random.Random(SEED)
    return b"".join(struct.pack("<f", generator.random() * 2.0 - 1.0) for _ in range(SAMPLES))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "resources", "data", "xwave_noise.bin")
    with open(output, "wb") as f:
        f.write(noise_bytes())


if __name__ == "__main__":
    main()
