#!/usr/bin/env python3
"""Prints the cells of an XM module's rows, for reading a trace difference beside the pattern.

usage: xm_cells.py FILE ORDER [FIRST_ROW [LAST_ROW]] [--channels A,B,...]

Each cell is shown as note instrument volume effect parameter, in hex as a tracker shows them."""
import struct
import sys

NOTES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


def note_name(n):
    if n == 0:
        return "..."
    if n == 97:
        return "off"
    if n > 97:
        return f"?{n:02X}"
    return f"{NOTES[(n - 1) % 12]}{(n - 1) // 12}"


def read_module(data):
    header_size = struct.unpack_from("<I", data, 60)[0]
    length, restart, channels, patterns = struct.unpack_from("<HHHH", data, 64)
    orders = list(data[80:80 + min(length, 256)])
    pos = 60 + header_size
    pats = []
    for _ in range(patterns):
        if pos + 9 > len(data):
            break
        plen = struct.unpack_from("<I", data, pos)[0]
        rows, size = struct.unpack_from("<HH", data, pos + 5)
        packed = data[pos + plen:pos + plen + size]
        pats.append((rows, packed))
        pos += plen + size
    return channels, orders, pats


def unpack(rows, packed, channels):
    cells, i = [], 0
    for _ in range(rows):
        row = []
        for _ in range(channels):
            vals = [0] * 5
            if i < len(packed):
                b = packed[i]
                i += 1
                if b & 0x80:
                    for k in range(5):
                        if b & (1 << k) and i < len(packed):
                            vals[k] = packed[i]
                            i += 1
                else:
                    vals[0] = b
                    for k in range(1, 5):
                        if i < len(packed):
                            vals[k] = packed[i]
                            i += 1
            row.append(vals)
        cells.append(row)
    return cells


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    chans = None
    if "--channels" in argv:
        chans = [int(c) for c in argv[argv.index("--channels") + 1].split(",")]
        args.remove(argv[argv.index("--channels") + 1])
    data = open(args[0], "rb").read()
    channels, orders, pats = read_module(data)
    order = int(args[1])
    pat = orders[order]
    rows, packed = pats[pat] if pat < len(pats) else (64, b"")
    cells = unpack(rows, packed, channels)
    first = int(args[2]) if len(args) > 2 else 0
    last = int(args[3]) if len(args) > 3 else rows - 1
    print(f"order {order} pattern {pat} ({rows} rows)")
    for r in range(first, min(last, rows - 1) + 1):
        shown = []
        for c, (n, ins, vol, eff, par) in enumerate(cells[r]):
            if chans is not None and c not in chans:
                continue
            e = "." if eff == 0 and par == 0 else f"{eff:X}" if eff < 16 else chr(ord('G') + eff - 16)
            shown.append(f"{c}:{note_name(n)} {ins:02X} {vol:02X} {e}{par:02X}")
        print(f"{r:3} " + " | ".join(shown))


if __name__ == "__main__":
    main(sys.argv)
