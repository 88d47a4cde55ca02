#!/usr/bin/env python3
"""How alike zssrender, libopenmpt and libxmp sound on each module: the correlation of their
loudness envelopes.

usage: peer_envelope.py ZSSRENDER [--rules=ft2|system] [--seconds N] [--csv] FILE...

Each module is rendered at 44.1 kHz in stereo by zssrender (with the rules given, ft2 by default),
openmpt123 (nearest sample, no ramping, full stereo separation) and xmp (nearest sample, full
stereo separation). Each render's left and right channels are cut into windows of 50 ms and each
window's rms taken; the two channels' envelopes, side by side, are compared by Pearson's
correlation. A module is judged on the peer ours comes closer to (the larger correlation); the
correlation of the two peers with each other shows where they disagree. The comparison runs over
that peer's length (ours padded with silence when shorter, cut when longer) and over at most N
seconds (120 by default); the lengths are printed too, since a render that goes on past the peer's
end is not seen by the correlation.

The last lines give the count of modules at 0.98 or more against the closer peer and the median of
that correlation. For the OpenMPT test modules, whose left channel plays the test and whose right
FT2's recording of it, the columns "L/R" give the correlation of a render's left envelope with its
right, for ours and for libopenmpt's: 1 where the player plays as FT2 did."""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
WINDOW = RATE // 20  # 50 ms


def read_wav(path):
    w = wave.open(path)
    n, channels, width = w.getnframes(), w.getnchannels(), w.getsampwidth()
    data = w.readframes(n)
    if width != 2 or channels != 2:
        raise RuntimeError(f"{path}: expected 16-bit stereo")
    return struct.unpack("<%dh" % (2 * n), data)


def envelope(samples, windows):
    """rms per 50 ms window of the left channel, then of the right, `windows` windows each."""
    out = []
    for side in (0, 1):
        for k in range(windows):
            chunk = samples[2 * k * WINDOW + side:2 * (k + 1) * WINDOW:2]
            out.append(math.sqrt(sum(x * x for x in chunk) / WINDOW) if chunk else 0.0)
    return out


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 1.0 if va == vb else 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / math.sqrt(va * vb)


def render_all(zss, rules, path, seconds, tmp):
    ours = os.path.join(tmp, "ours.wav")
    subprocess.run([zss, "--rules=" + rules, "-o", ours, path], capture_output=True, check=True)
    copy = os.path.join(tmp, "module.xm")
    with open(path, "rb") as f, open(copy, "wb") as g:
        g.write(f.read())
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", str(RATE), "--channels", "2",
                    "--no-float", "--ramping", "0", "--filter", "1", "--stereo", "100", "--dither", "0",
                    "--ctl", "play.at_end=stop",
                    "--end-time", str(seconds), copy], capture_output=True, check=True)
    xmp = os.path.join(tmp, "xmp.wav")
    subprocess.run(["xmp", "--quiet", "--norc", "--nocmd", "-i", "nearest", "-P", "100", "-f", str(RATE),
                    "-t", str(seconds), "-o", xmp, path], capture_output=True, check=True)
    return read_wav(ours), read_wav(copy + ".wav"), read_wav(xmp)


def left_right(samples, seconds):
    """The correlation of one render's left envelope with its right: in the OpenMPT test modules the
    left channel plays the test and the right FT2's recording of it."""
    windows = min(len(samples) // 2, seconds * RATE) // WINDOW
    if windows == 0:
        return 1.0
    both = envelope(samples, windows)
    return correlation(both[:windows], both[windows:])


def compare(mine, theirs, seconds):
    windows = min(len(theirs) // 2, seconds * RATE) // WINDOW
    if windows == 0:
        return 1.0
    return correlation(envelope(mine, windows), envelope(theirs, windows))


def main(argv):
    rules, seconds, csv, files = "ft2", 120, False, []
    args = iter(argv[2:])
    for a in args:
        if a.startswith("--rules="):
            rules = a.split("=", 1)[1]
        elif a == "--seconds":
            seconds = int(next(args))
        elif a == "--csv":
            csv = True
        else:
            files.append(a)
    best = []
    print("module,openmpt,libxmp,peers,closer,L/R ours,L/R openmpt,seconds ours/openmpt/libxmp" if csv else
          f"{'module':44} {'openmpt':>8} {'libxmp':>8} {'peers':>8} {'closer':>8} {'L/R ours':>8} {'openmpt':>8}"
          "  seconds ours/openmpt/libxmp")
    for path in files:
        name = os.path.splitext(os.path.basename(path))[0]
        with tempfile.TemporaryDirectory() as tmp:
            try:
                ours, mpt, xmp = render_all(argv[1], rules, path, seconds, tmp)
            except (subprocess.CalledProcessError, RuntimeError) as e:
                print(f"{name}: render failed ({e})")
                continue
        c_mpt, c_xmp, c_peers = compare(ours, mpt, seconds), compare(ours, xmp, seconds), compare(mpt, xmp, seconds)
        closer = max(c_mpt, c_xmp)
        best.append((closer, name))
        lr = f"{left_right(ours, seconds):.4f}", f"{left_right(mpt, seconds):.4f}"
        if not name.startswith("openmpt-test_"):
            lr = ("-", "-")
        lengths = "/".join(f"{len(v) / 2 / RATE:.1f}" for v in (ours, mpt, xmp))
        if csv:
            print(f"{name},{c_mpt:.4f},{c_xmp:.4f},{c_peers:.4f},{closer:.4f},{lr[0]},{lr[1]},{lengths}")
        else:
            print(f"{name:44} {c_mpt:8.4f} {c_xmp:8.4f} {c_peers:8.4f} {closer:8.4f} {lr[0]:>8} {lr[1]:>8}  {lengths}")
        sys.stdout.flush()
    if best:
        values = sorted(v for v, _ in best)
        mid = len(values) // 2
        median = values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2
        passed = sum(1 for v in values if v >= 0.98)
        print(f"at 0.98 or more against the closer peer: {passed} of {len(values)}; median {median:.4f}")
        print("below: " + ", ".join(f"{n} {v:.4f}" for v, n in sorted(best) if v < 0.98))


if __name__ == "__main__":
    main(sys.argv)
