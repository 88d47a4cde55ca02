#!/usr/bin/env python3
"""FT2's own volume, tick by tick, from an OpenMPT test module, beside zssrender's.

usage: ft2_level.py ZSSRENDER FILE [TICKS] [--ft2]

The OpenMPT test modules play the instrument under test hard left and a recording of FT2's output
hard right. A copy of the module with every volume envelope switched off is rendered, so the left
channel carries the bare sample; the level of the right channel against it, 64 x rms(R) / rms(L)
over each quarter of a tick, is the volume FT2 gave (with FT2's ramp across the tick). The last
column is the volume our trace shows for channel 0 of the original module. With --ft2 both renders
follow FT2's rules (--rules=ft2). The bare render keeps our fade-out and volume commands, so a
level of 64 where ours falls means FT2 falls the same way."""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave


def without_volume_envelopes(data):
    d = bytearray(data)
    header = struct.unpack_from("<I", d, 60)[0]
    patterns, instruments = struct.unpack_from("<2H", d, 70)
    at = 60 + header
    for _ in range(patterns):
        length, size = struct.unpack_from("<I", d, at)[0], struct.unpack_from("<H", d, at + 7)[0]
        at += length + size
    for _ in range(instruments):
        size, samples = struct.unpack_from("<I", d, at)[0], struct.unpack_from("<H", d, at + 27)[0]
        lengths = []
        if samples > 0:
            d[at + 233] = 0  # volume envelope type
            lengths = [struct.unpack_from("<I", d, at + size + 40 * s)[0] for s in range(samples)]
        at += size + 40 * samples + sum(lengths)
    return bytes(d)


def main(argv):
    rules = "--rules=ft2" if "--ft2" in argv else "--rules=system"
    argv = [a for a in argv if a != "--ft2"]
    zss, path = argv[1], argv[2]
    ticks = int(argv[3]) if len(argv) > 3 else 48
    with tempfile.TemporaryDirectory() as tmp:
        bare = os.path.join(tmp, "bare.xm")
        with open(path, "rb") as f:
            open(bare, "wb").write(without_volume_envelopes(f.read()))
        out = os.path.join(tmp, "bare.wav")
        subprocess.run([zss, rules, "-o", out, bare], capture_output=True, check=True)
        w = wave.open(out)
        n, rate = w.getnframes(), w.getframerate()
        v = struct.unpack("<%dh" % (2 * n), w.readframes(n))
        # zssrender writes only regular files: the traced render goes to a file of its own.
        traced = os.path.join(tmp, "traced.wav")
        trace = subprocess.run([zss, rules, "--trace", "-o", traced, path], capture_output=True, text=True).stderr
    ours = [(int(m.group(2)), int(m.group(3).split("|")[1].split(",")[2]))
            for m in re.finditer(r"^tick=(\d+) .*?bpm=(\d+)(.*)$", trace, re.M)]
    at = 0.0
    print("tick  FT2 level by quarter tick        ours")
    for t, (bpm, volume) in enumerate(ours[:ticks]):
        length = 2.5 * rate / bpm
        levels = []
        for k in range(4):
            a, b = int(at + k * length / 4), min(n, int(at + (k + 1) * length / 4))
            rr = sum(v[2 * i + 1] ** 2 for i in range(a, b))
            ll = sum(v[2 * i] ** 2 for i in range(a, b))
            levels.append(f"{64 * math.sqrt(rr / ll):6.1f}" if ll > 1e5 else "     -")
        print(f"{t:4d}  {' '.join(levels)}    {volume:3d}")
        at += length


if __name__ == "__main__":
    main(sys.argv)
