#!/usr/bin/env python3
"""What zssrender's process costs around its render: wall time and peak memory of whole runs.

Runs `zssrender -q -f -o OUTPUT -s SECONDS MODULE` --runs times (OUTPUT /dev/null by default) (and, with --peer, a plain
program of the same kind over libxmp, built from benchmarks/side_by_side/render_libxmp.c) and
prints the median and lowest wall time from start to exit and the peak resident set (GNU time's
%M) of each.

    benchmarks/startup/startup.py [--build DIR] [--runs 50] [--seconds 1] [--output FILE] [--peer] [MODULE]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def peak_rss(command):
    """The peak resident set in KB, through /usr/bin/time: a child forked from this Python
    process would count the parent's pages it started with."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("failed: " + " ".join(command))
    return int(done.stderr.strip().splitlines()[-1])


def measure(command, runs):
    walls = []
    null = os.open(os.devnull, os.O_RDWR)
    for _ in range(runs):
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status = os.waitpid(pid, 0)
        walls.append(time.perf_counter() - start)
        if not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0):
            sys.exit("failed: " + " ".join(command))
    os.close(null)
    return statistics.median(walls), min(walls), max(peak_rss(command) for _ in range(3))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--seconds", default="1")
    parser.add_argument("--output", default="/dev/null")
    parser.add_argument("--peer", action="store_true")
    parser.add_argument("module", nargs="?", default=os.path.join(ROOT, "examples", "demo.xm"))
    args = parser.parse_args()

    rows = [("zssrender", [os.path.join(args.build, "zssrender"), "-q", "-f", "-o", args.output, "-s", args.seconds,
                           args.module])]
    scratch = None
    if args.peer:
        scratch = tempfile.mkdtemp()
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "libxmp"], check=True, capture_output=True,
                               text=True).stdout.split()
        peer = os.path.join(scratch, "render_libxmp")
        subprocess.run([os.environ.get("CC", "cc"), "-O2", os.path.join(ROOT, "benchmarks", "side_by_side",
                        "render_libxmp.c"), "-o", peer] + flags, check=True)
        rows.append(("libxmp program", [peer, args.module, args.seconds]))
    print("%-16s %12s %12s %12s   (%d runs, %s s of %s to %s)" % ("program", "median ms", "lowest ms", "peak RSS KB",
                                                                args.runs, args.seconds, os.path.basename(args.module),
                                                                args.output))
    for name, command in rows:
        median, lowest, peak = measure(command, args.runs)
        print("%-16s %12.2f %12.2f %12d" % (name, median * 1000, lowest * 1000, peak))
    if scratch:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
