#!/usr/bin/env python3
"""libopenmpt's level of one channel, tick by tick, beside zssrender's trace and libxmp's.

usage: openmpt_level.py ZSSRENDER XMP_TRACE FILE CHANNEL [FIRST_TICK [TICKS]] [--ft2]

A copy of the module keeps CHANNEL's cells and, of the others, only the effects that act on the
whole song (speed, tempo, jumps, breaks, global volume, pattern loops and delays). zssrender
(--rules=ft2 with --ft2) and openmpt123 (no volume ramping, no interpolation, no stereo
separation) render it in mono. libopenmpt ramps each tick's volume change across the tick, as
FT2 does, so both levels are read over the last quarter of each tick;
openmpt's level is our final volume times the ratio of the two, scaled by the ratio's median over
the song (the two mix at different gains). Where ours is silent it is openmpt's rms in units of
our level per volume step elsewhere. So a volume libxmp shows apart from ours is settled by a
third player: the libxmp column comes from xmp_trace on the original module."""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xm_cells  # noqa: E402

# Effects that act on the song: B, D, F, G, H, and E6x / EEx.
SONG_EFFECTS = {0x0B, 0x0D, 0x0F, 0x10, 0x11}


def solo(data, channel):
    header = struct.unpack_from("<I", data, 60)[0]
    channels, patterns = struct.unpack_from("<HH", data, 68)
    out = bytearray(data[:60 + header])
    at = 60 + header
    for _ in range(patterns):
        length = struct.unpack_from("<I", data, at)[0]
        rows, size = struct.unpack_from("<HH", data, at + 5)
        cells = xm_cells.unpack(rows, data[at + length:at + length + size], channels)
        packed = bytearray()
        for row in cells:
            for c, (n, ins, vol, eff, par) in enumerate(row):
                if c != channel:
                    song = eff in SONG_EFFECTS or (eff == 0x0E and par >> 4 in (0x6, 0xE))
                    n, ins, vol, eff, par = (0, 0, 0, eff, par) if song else (0, 0, 0, 0, 0)
                packed += bytes([0x80 | 0x1F, n, ins, vol, eff, par])
        out += data[at:at + 5] + struct.pack("<HH", rows, len(packed)) + data[at + 9:at + length] + packed
        at += length + size
    return bytes(out + data[at:])


def samples(path):
    w = wave.open(path)
    n = w.getnframes()
    return struct.unpack("<%dh" % n, w.readframes(n)), w.getframerate()


def rms(v, a, b):
    b = min(b, len(v))
    return math.sqrt(sum(x * x for x in v[a:b]) / (b - a)) if b > a else 0.0


def main(argv):
    rules = "--rules=ft2" if "--ft2" in argv else "--rules=system"
    argv = [a for a in argv if a != "--ft2"]
    zss, xmp, path, channel = argv[1], argv[2], argv[3], int(argv[4])
    first = int(argv[5]) if len(argv) > 5 else 0
    count = int(argv[6]) if len(argv) > 6 else 48
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "solo.xm")
        open(copy, "wb").write(solo(open(path, "rb").read(), channel))
        ours_wav = os.path.join(tmp, "ours.wav")
        trace = subprocess.run([zss, rules, "-m", "--trace", "-o", ours_wav, copy],
                               capture_output=True, text=True).stderr
        subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--channels", "1",
                        "--no-float", "--ramping", "0", "--filter", "1", "--stereo", "0", "--dither", "0", copy],
                       capture_output=True, check=True)
        ours, rate = samples(ours_wav)
        theirs, _ = samples(copy + ".wav")
    peer = subprocess.run([xmp, path, "600"], capture_output=True, text=True).stdout.splitlines()
    ticks = [(int(m.group(1)), int(m.group(2)), int(m.group(3)), int(m.group(5).split("|")[1 + channel].split(",")[2]))
             for m in re.finditer(r"^tick=\d+ ord=(\d+) pat=\d+ row=(\d+) speed=\d+ bpm=(\d+)(.*?)(\|.*)$", trace, re.M)]
    # Ours lasts 2.5 x rate / bpm frames a tick, libopenmpt's the whole frames of it (its classic
    # tempo mode): each render is read over its own ticks, or the two drift apart by up to 0.6 of a
    # frame a tick.
    spans, its_spans, at, its_at = [], [], 0.0, 0
    for _, _, bpm, _ in ticks:
        length, its_length = 2.5 * rate / bpm, rate * 5 // (2 * bpm)
        spans.append((int(at + 3 * length / 4), int(at + length)))
        its_spans.append((its_at + 3 * its_length // 4, its_at + its_length))
        at += length
        its_at += its_length
    median = lambda xs: sorted(xs)[len(xs) // 2] if xs else 1.0
    unit = median([rms(ours, a, b) / v for (a, b), (_, _, _, v) in zip(spans, ticks) if v > 0 and rms(ours, a, b) > 0])
    gain = median([rms(theirs, *t) / rms(ours, a, b) for (a, b), t, (_, _, _, v) in zip(spans, its_spans, ticks)
                   if v > 0 and rms(ours, a, b) > 0 and rms(theirs, *t) > 0])
    print("tick  ord row   ours  libxmp  openmpt")
    for t in range(first, min(first + count, len(ticks))):
        order, row, _, volume = ticks[t]
        a, b = spans[t]
        mine, its = rms(ours, a, b), rms(theirs, *its_spans[t]) / gain
        level = volume * its / mine if volume > 0 and mine > 0 else its / unit
        xmp_volume = peer[t].split("|")[1 + channel].split(",")[2] if t < len(peer) else "-"
        print(f"{t:4d}  {order:3d} {row:3d}  {volume:5d}  {xmp_volume:>6}  {level:7.1f}")


if __name__ == "__main__":
    main(sys.argv)
