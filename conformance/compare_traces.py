#!/usr/bin/env python3
"""Runs zssrender --trace and libxmp (xmp_trace) over the start of each module and reports how
often they agree, tick by tick: order and row, and per channel the note and final volume.

usage: compare_traces.py ZSSRENDER XMP_TRACE [--seconds N] [--show K] [--cells] [--ft2] FILE...

--show K prints the first K differing ticks and channels; --cells adds the pattern cell that
channel plays on that row (note instrument volume effect parameter), for classifying them.
--ft2 adds the note and volume columns of zssrender under FT2's rules (--rules=ft2); --show and
--cells then look at that run.

The comparison covers the first N seconds (300 by default) or the song up to its end, whichever
is shorter.

A channel's note is compared only while both players sound it (volume above 0): the players keep
different notes on silent channels (key off, empty channels). Volumes are compared exactly and
within 1, because the two round envelopes and fade-out at different steps."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xm_cells  # noqa: E402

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


def run(zss, xmp, path, seconds, rules="system"):
    peer = parse(subprocess.run([xmp, path, str(seconds)], capture_output=True, text=True).stdout)
    # zssrender without --seconds stops where the song starts to repeat (a row played before comes
    # round again), or after 10 minutes; the shorter trace bounds the comparison.
    ours = subprocess.run([zss, "--rules=" + rules, "--trace", "-o", "-", path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    return parse(ours, True), peer


class Cells:
    """The module's cells by order and row, read once, for printing beside a difference."""

    def __init__(self, path):
        data = open(path, "rb").read()
        self.channels, self.orders, self.patterns = xm_cells.read_module(data)
        self.unpacked = {}

    def cell(self, order, row, channel):
        if order >= len(self.orders):
            return None
        pat = self.orders[order]
        if pat not in self.unpacked:
            rows, packed = self.patterns[pat] if pat < len(self.patterns) else (64, b"")
            self.unpacked[pat] = xm_cells.unpack(rows, packed, self.channels)
        cells = self.unpacked[pat]
        if row >= len(cells) or channel >= len(cells[row]):
            return None
        return cells[row][channel]

    def text(self, order, row, channel):
        cell = self.cell(order, row, channel)
        if cell is None:
            return ""
        n, ins, vol, eff, par = cell
        e = "." if eff == 0 and par == 0 else f"{eff:X}" if eff < 16 else chr(ord("G") + eff - 16)
        return f"   [{xm_cells.note_name(n)} {ins:02X} {vol:02X} {e}{par:02X}]"


def compare(ours, peer, show, cells=None):
    n = min(len(ours), len(peer))
    pos_ok = note_n = note_ok = vol_n = vol_ok = vol_near = 0
    first_pos = None
    shown = 0
    # With the cells: whether each channel's last note came with tone portamento (3xx, 5xy or a
    # volume byte Fx), so that a note difference there is the trace's meaning of Note (T).
    porta, note_other = {}, 0
    for i in range(n):
        a, b = ours[i], peer[i]
        if cells and (i == 0 or ours[i - 1][:2] != a[:2]):
            for c in range(len(a[2])):
                cell = cells.cell(a[0], a[1], c)
                # A delayed note (EDx) takes over only on its tick; until then the old one sounds.
                if cell and 1 <= cell[0] <= 96 and not (cell[3] == 14 and cell[4] >> 4 == 0xD):
                    porta[c] = cell[3] in (3, 5) or cell[2] >= 0xF0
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
                where = cells.text(a[0], a[1], c) if cells else ""
                print(f"    tick {i} ord {a[0]} row {a[1]} ch {c}: volume {va} vs {vb}{where}")
            if va > 0 and vb > 0:
                note_n += 1
                note_ok += na == nb
                note_other += na != nb and not porta.get(c, False)
                if na != nb and shown < show:
                    shown += 1
                    where = cells.text(a[0], a[1], c) if cells else ""
                    if cells and porta.get(c, False):
                        where += " T"
                    print(f"    tick {i} ord {a[0]} row {a[1]} ch {c}: note {na} vs {nb}{where}")
    pct = lambda k, m: 100.0 * k / m if m else 100.0
    if cells:
        print(f"    note differences not after a tone-portamento note: {note_other}")
    return n, pct(pos_ok, n), first_pos, pct(note_ok, note_n), pct(vol_ok, vol_n), pct(vol_near, vol_n)


def main(argv):
    zss, xmp, rest = argv[1], argv[2], argv[3:]
    seconds, show, with_cells, ft2, files = 300, 0, False, False, []
    while rest:
        arg = rest.pop(0)
        if arg == "--seconds":
            seconds = float(rest.pop(0))
        elif arg == "--cells":
            with_cells = True
        elif arg == "--ft2":
            ft2 = True
        elif arg == "--show":
            show = int(rest.pop(0))
        else:
            files.append(arg)
    extra = f" {'note ft2':>8} {'vol ft2':>8} {'+-1 ft2':>8}" if ft2 else ""
    print(f"{'module':48} {'ticks':>6} {'ord/row':>8} {'note':>7} {'vol':>7} {'vol+-1':>7}{extra}  first position difference")
    for path in files:
        ours, peer = run(zss, xmp, path, seconds)
        cells = Cells(path) if with_cells else None
        n, pos, first, note, vol, near = compare(ours, peer, 0 if ft2 else show, None if ft2 else cells)
        columns = ""
        if ft2:
            ours, peer = run(zss, xmp, path, seconds, "ft2")
            _, _, _, fnote, fvol, fnear = compare(ours, peer, show, cells)
            columns = f" {fnote:7.2f}% {fvol:7.2f}% {fnear:7.2f}%"
        name = path.rsplit("/", 1)[-1][:48]
        where = "" if first is None else f"tick {first[0]}: ours {first[1]} peer {first[2]}"
        print(f"{name:48} {n:6} {pos:7.2f}% {note:6.2f}% {vol:6.2f}% {near:6.2f}%{columns}  {where}")
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv)
