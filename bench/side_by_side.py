#!/usr/bin/env python3
"""Side-by-side render speed of zssrender, libxmp and libopenmpt.

Every module in the folder (default ../shared/xm next to the repository) is rendered for 60 s of
music by each program, three runs each, alternating between the programs. Each program measures
the processor time of its own render loop; the realtime factor is audio seconds per processor
second. All three mix with the nearest sample point at 44100 Hz, 16-bit stereo, 100 % separation,
volume ramping off where the library allows it (libxmp has no switch for it).

    bench/side_by_side.py [--build DIR] [--xm DIR] [--seconds N] [--runs N]

The two peer programs are built from bench/render_lib*.c with the line in PEER_BUILD.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
RATE = 44100

# The plain build line for each peer: cc -O2 SOURCE -o OUT $(pkg-config --cflags --libs LIB)
PEER_BUILD = {"libxmp": "libxmp", "libopenmpt": "libopenmpt"}


def build_peers(out_dir):
    cc = os.environ.get("CC", "cc")
    programs = {}
    for name, package in PEER_BUILD.items():
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", package], check=True,
                               capture_output=True, text=True).stdout.split()
        exe = os.path.join(out_dir, "render_" + name)
        subprocess.run([cc, "-O2", "-Wall", "-Wextra", os.path.join(HERE, "render_" + name + ".c"),
                        "-o", exe] + flags, check=True)
        programs[name] = exe
    return programs


def factor(command):
    """Realtime factor of one run, or None when the program failed."""
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        return None
    for line in done.stdout.splitlines():
        if line.startswith("bench: "):
            fields = dict(item.split("=") for item in line[len("bench: "):].split())
            frames, seconds = int(fields["frames"]), float(fields["cpu_seconds"])
            return frames / RATE / seconds if seconds > 0 else None
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZSS_BUILD", os.path.join(ROOT, "build")),
                        help="build directory holding zssrender (default: build)")
    parser.add_argument("--xm", default=os.path.join(ROOT, "..", "shared", "xm"), help="folder of modules")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    zssrender = os.path.join(args.build, "zssrender")
    if not os.access(zssrender, os.X_OK):
        sys.exit(f"no zssrender in {args.build}: build it first (cmake --build {args.build} --target zssrender)")
    modules = sorted(f for f in os.listdir(args.xm) if f.lower().endswith(".xm"))
    if not modules:
        sys.exit(f"no modules in {args.xm}")

    with tempfile.TemporaryDirectory() as temp:
        peers = build_peers(temp)
        seconds = f"{args.seconds:g}"
        commands = {
            "zssrender": lambda path: [zssrender, "--bench", "--seconds", seconds, path],
            "libxmp": lambda path: [peers["libxmp"], path, seconds],
            "libopenmpt": lambda path: [peers["libopenmpt"], path, seconds],
        }
        names = list(commands)
        print(f"realtime factors, {args.runs} runs each, {seconds} s of music; ratio = zssrender / faster peer")
        print(f"{'module':44} " + " ".join(f"{n:>26}" for n in names) + f" {'ratio':>6}")
        medians = {n: [] for n in names}
        ratios = []
        for module in modules:
            path = os.path.join(args.xm, module)
            runs = {n: [] for n in names}
            for _ in range(args.runs):
                for n in names:  # alternating, so that a slow moment of the machine hits all of them
                    runs[n].append(factor(commands[n](path)))
            cells, best = [], {}
            for n in names:
                ok = [f for f in runs[n] if f is not None]
                if len(ok) == len(runs[n]):
                    best[n] = statistics.median(ok)
                    cells.append(" ".join(f"{f:8.0f}" for f in ok))
                else:
                    cells.append("failed")
            line = f"{module[:44]:44} " + " ".join(f"{c:>26}" for c in cells)
            if len(best) == len(names):
                for n in names:
                    medians[n].append(best[n])
                ratio = best["zssrender"] / max(best["libxmp"], best["libopenmpt"])
                ratios.append(ratio)
                line += f" {ratio:6.2f}"
            print(line, flush=True)
        if not ratios:
            sys.exit("no module rendered in all three programs")
        print()
        print(f"modules rendered by all three: {len(ratios)} of {len(modules)}")
        for n in names:
            print(f"median realtime factor {n:>10}: {statistics.median(medians[n]):8.0f}")
        faster = statistics.median(max(x, o) for x, o in zip(medians["libxmp"], medians["libopenmpt"]))
        print(f"median realtime factor faster peer: {faster:8.0f}")
        print(f"median ratio zssrender / faster peer: {statistics.median(ratios):.2f}"
              f" (lowest {min(ratios):.2f}, highest {max(ratios):.2f})")


if __name__ == "__main__":
    main()
