#!/usr/bin/env python3
"""Runs zssrender --trace and libxmp (xmp_trace) over the start of each module and reports how
often they agree, tick by tick: order and row, and per channel the note and final volume.

usage: compare_traces.py ZSSRENDER XMP_TRACE [--seconds N] [--show K] FILE...

The comparison covers the first N seconds (300 by default) or the song up to its end, whichever
is shorter.

A channel's note is compared only while both players sound it (volume above 0): the players keep
different notes on silent channels (key off, empty channels). Volumes are compared exactly and
within 1, because the two round envelopes and fade-out at different steps."""
import re
import subprocess
import sys

LINE = re.compile(r"^tick=(\d+) ord=(\d+) pat=(\d+) row=(\d+) speed=(\d+) bpm=(\d+)(.*)$")


def parse(text, keyoff_keeps_note=False):
    ticks = []
    last = {}
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        chans = []
        for part in m.group(7).split("|")[1:]:
            note, period, volume, pan = (int(v) for v in part.strip().split(","))
            # zssrender shows 97 after a key off; the note goes on sounding while it fades.
            c = len(chans)
            if keyoff_keeps_note and note == 97:
                note = last.get(c, 0)
            last[c] = note
            chans.append((note, volume))
        ticks.append((int(m.group(2)), int(m.group(4)), chans))
    return ticks


def run(zss, xmp, path, seconds):
    peer = parse(subprocess.run([xmp, path, str(seconds)], capture_output=True, text=True).stdout)
    # zssrender without --seconds stops where the song starts to repeat (a row played before comes
    # round again), or after 10 minutes; the shorter trace bounds the comparison.
    ours = subprocess.run([zss, "--trace", "-o", "-", path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    return parse(ours, True), peer


def compare(ours, peer, show):
    n = min(len(ours), len(peer))
    pos_ok = note_n = note_ok = vol_n = vol_ok = vol_near = 0
    first_pos = None
    shown = 0
    for i in range(n):
        a, b = ours[i], peer[i]
        if a[:2] == b[:2]:
            pos_ok += 1
        elif first_pos is None:
            first_pos = (i, a[:2], b[:2])
        for c, ((na, va), (nb, vb)) in enumerate(zip(a[2], b[2])):
            vol_n += 1
            vol_ok += va == vb
            vol_near += abs(va - vb) <= 1
            if abs(va - vb) > 1 and shown < show:
                shown += 1
                print(f"    tick {i} ord {a[0]} row {a[1]} ch {c}: volume {va} vs {vb}")
            if va > 0 and vb > 0:
                note_n += 1
                note_ok += na == nb
                if na != nb and shown < show:
                    shown += 1
                    print(f"    tick {i} ord {a[0]} row {a[1]} ch {c}: note {na} vs {nb}")
    pct = lambda k, m: 100.0 * k / m if m else 100.0
    return n, pct(pos_ok, n), first_pos, pct(note_ok, note_n), pct(vol_ok, vol_n), pct(vol_near, vol_n)


def main(argv):
    zss, xmp, rest = argv[1], argv[2], argv[3:]
    seconds, show, files = 300, 0, []
    while rest:
        arg = rest.pop(0)
        if arg == "--seconds":
            seconds = float(rest.pop(0))
        elif arg == "--show":
            show = int(rest.pop(0))
        else:
            files.append(arg)
    print(f"{'module':48} {'ticks':>6} {'ord/row':>8} {'note':>7} {'vol':>7} {'vol+-1':>7}  first position difference")
    for path in files:
        ours, peer = run(zss, xmp, path, seconds)
        n, pos, first, note, vol, near = compare(ours, peer, show)
        name = path.rsplit("/", 1)[-1][:48]
        where = "" if first is None else f"tick {first[0]}: ours {first[1]} peer {first[2]}"
        print(f"{name:48} {n:6} {pos:7.2f}% {note:6.2f}% {vol:6.2f}% {near:6.2f}%  {where}")
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv)
