#!/usr/bin/env python3
"""Processor use of the players while they play in real time, on every device.

Each player (zssplay and ztrplay, DOS and OS/2 builds) plays a module on each device of its
build for N seconds of real time (ZSS_CLOCK=real, ZSS_AUDIO=none: the silent sink paced by
the clock) and is stopped by a scripted Esc; its processor time (user + system, of all its
threads, from wait4) over the wall time of the run is printed as a percentage of one core.
ztrplay runs on a pseudo-terminal of 80x50 cells with TERM=xterm, so that it draws its full
screen as it does for a user; the screen's bytes are read and dropped.

    benchmarks/idle/idle_cpu.py [--build DIR]... [--seconds N] [--runs N] [--module FILE]
                                [--only SUBSTRING] [--cpus LIST]

Each cell is the median of --runs runs (alternating between the cells, so that a slow moment
of the machine hits all of them). --build may be given more than once (a build before and after
a change, say): each gets a column, and the runs alternate between them. --only keeps the rows
whose name holds the text; --cpus pins every run with taskset.
"""
import argparse
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The devices of each build, as the environment chooses them.
DOS_DEVICES = [
    ("no sound", {}),
    ("SB 2.0", {"BLASTER": "A220 I5 D1 H5", "ZSS_HARDWARE": "sb20"}),
    ("SB Pro", {"BLASTER": "A220 I5 D1 H5", "ZSS_HARDWARE": "sbpro"}),
    ("SB16", {"BLASTER": "A220 I5 D1 H5", "ZSS_HARDWARE": "sb16"}),
    ("Gravis 3.7+", {"ULTRASND": "240,1,1,5,5"}),
    ("Gravis Classic 256K", {"ULTRASND": "240,1,1,5,5", "ZSS_HARDWARE": "gus=256/255"}),
    ("Gravis MAX", {"ULTRASND": "240,1,1,5,5", "ZSS_HARDWARE": "gus=1024/10"}),
]
OS2_DEVICES = [
    ("DART", {}),
    ("GF1/Interwave", {"ZSS_HARDWARE": "gus"}),
]
PROGRAMS = [
    ("dos", "zssplay", DOS_DEVICES),
    ("dos", "ztrplay", DOS_DEVICES),
    ("os2", "zssplay", OS2_DEVICES),
    ("os2", "ztrplay", OS2_DEVICES),
]


def run_once(command, settings, seconds, terminal):
    """Processor percent of one core over one run, or None when the run failed."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("BLASTER", "ULTRASND", "ZSS_HARDWARE", "ZSS_QUALITY", "ZSS_RULES")}
    env.update({"ZSS_CLOCK": "real", "ZSS_AUDIO": "none", "ZSS_KEYS": "%g:esc" % seconds})
    env.update(settings)
    if terminal:
        env["TERM"] = "xterm"
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe(command[0], command, env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
    else:
        fd = None
        pid = os.fork()
        if pid == 0:
            null = os.open(os.devnull, os.O_RDWR)
            for target in (0, 1, 2):
                os.dup2(null, target)
            os.execvpe(command[0], command, env)
    start = time.monotonic()
    status = None
    usage = None
    while status is None:
        if fd is not None:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                try:
                    if not os.read(fd, 65536):
                        fd = None
                except OSError:
                    fd = None
        else:
            time.sleep(0.05)
        done, code, used = os.wait4(pid, os.WNOHANG)
        if done == pid:
            status, usage = code, used
        elif time.monotonic() - start > seconds + 30:
            os.kill(pid, 9)
    wall = time.monotonic() - start
    if not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0):
        return None
    return 100.0 * (usage.ru_utime + usage.ru_stime) / wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", action="append")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--module", default=os.path.join(ROOT, "examples", "demo.xm"))
    parser.add_argument("--only", default="")
    parser.add_argument("--cpus", default="")
    args = parser.parse_args()

    builds = args.build or [os.path.join(ROOT, "build")]
    rows = []
    for build, program, devices in PROGRAMS:
        for device, settings in devices:
            name = "%s %s, %s" % ("DOS" if build == "dos" else "OS/2", program, device)
            if args.only and args.only not in name:
                continue
            rows.append((name, build, program, settings))
    if not rows:
        sys.exit("no player and device matches --only")

    results = {(name, b): [] for name, _, _, _ in rows for b in range(len(builds))}
    for _ in range(args.runs):
        for name, build, program, settings in rows:
            for b, folder in enumerate(builds):
                command = [os.path.join(folder, build, program), args.module]
                if args.cpus:
                    command = ["taskset", "-c", args.cpus] + command
                percent = run_once(command, settings, args.seconds, program == "ztrplay")
                results[(name, b)].append(percent)
                print("  %-40s %-24s %s" % (name, os.path.basename(os.path.normpath(folder)),
                                            "failed" if percent is None else "%.2f %%" % percent),
                      file=sys.stderr, flush=True)

    print("CPU, %% of one core, over %g s of real-time play (median of %d)" % (args.seconds, args.runs))
    print("%-40s" % "player, device" + "".join(" %12s" % os.path.basename(os.path.normpath(b))[:12] for b in builds))
    worst = [0.0] * len(builds)
    for name, _, _, _ in rows:
        cells = ""
        for b in range(len(builds)):
            good = [p for p in results[(name, b)] if p is not None]
            if not good:
                cells += " %12s" % "failed"
                continue
            median = statistics.median(good)
            worst[b] = max(worst[b], median)
            cells += " %10.2f %%" % median
        print("%-40s%s" % (name, cells))
    print("%-40s%s" % ("highest", "".join(" %10.2f %%" % w for w in worst)))


if __name__ == "__main__":
    main()
