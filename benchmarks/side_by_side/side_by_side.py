#!/usr/bin/env python3
"""Side-by-side render speed of zssrender, libxmp and libopenmpt.

Two measurements, each printed as a table of realtime factors (audio seconds per second):

  loop     the render loop alone: every module is rendered for 60 s of music into memory by
           zssrender --bench and by two small programs over libxmp and libopenmpt
           (render_lib*.c beside this script), each timing its own loop in processor time;
  api      the library's C interface in-process (render_libzss.c, built against the build's
           libzss.so) against the same two peer programs, each timing its own loop in processor
           time, in the peers' blocks of 1024 frames;
  process  what a user waits for: the whole command-line program rendering the song to a WAV
           file, timed from start to exit (wall clock), counted per audio second of the file it
           wrote: `zssrender -o out.wav`, `xmp -i nearest -o x.wav` and
           `openmpt123 --render --filter 1 --ramping 0 --dither 0` (at 44100 Hz, 16-bit).

All of them mix with the nearest sample point at 44100 Hz, 16-bit stereo, 100 % separation,
volume ramping off where the program allows it (libxmp has no switch for it), and no dither
(libopenmpt's is on by default; the others have none). Runs alternate
between the programs, so that a slow moment of the machine hits all of them; each cell is the
median of the runs, and the ratio is zssrender's median over the faster peer's.

    benchmarks/side_by_side/side_by_side.py [--build DIR] [--xm DIR] [--pick N]
                          [--mode loop|api|process|both|all] [--seconds N] [--runs N] [--cpus LIST]
                          [--quality linear|sinc]

--quality compares the whole process at a higher quality instead: zssrender with
--interpolation=linear, or with --interpolation=sinc --ramping, against xmp and openmpt123 at their
own defaults (xmp's spline interpolation; openmpt123's 8-tap windowed sinc with volume ramping),
all at 44100 Hz with 16-bit output.

--mode both is loop and process, all adds api. --pick N takes the N largest songs of the folder, leaving out the players' test modules (names
with "-test_"); --cpus runs every program under `taskset -c LIST`. The two peer programs of the
loop measurement are built with the line in PEER_BUILD.
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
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


def build_libzss(out_dir, build):
    """The C interface's render program, against the build's shared library."""
    cc = os.environ.get("CC", "cc")
    exe = os.path.join(out_dir, "render_libzss")
    subprocess.run([cc, "-O2", "-Wall", "-Wextra", os.path.join(HERE, "render_libzss.c"), "-o", exe,
                    "-I", os.path.join(ROOT, "include"), "-L", build, "-lzss", "-Wl,-rpath," + build], check=True)
    return exe


def loop_factor(command):
    """Realtime factor of one render loop, or None when the program failed."""
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        return None
    for line in done.stdout.splitlines():
        if line.startswith("bench: "):
            fields = dict(item.split("=") for item in line[len("bench: "):].split())
            frames, seconds = int(fields["frames"]), float(fields["cpu_seconds"])
            return frames / RATE / seconds if seconds > 0 else None
    return None


def wav_seconds(path):
    """Audio seconds of a PCM WAV file, from its fmt and data chunks; None when unreadable."""
    try:
        with open(path, "rb") as f:
            head = f.read(12)
            if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"WAVE":
                return None
            rate = frame_bytes = None
            while True:
                chunk = f.read(8)
                if len(chunk) < 8:
                    return None
                kind, size = chunk[:4], struct.unpack("<I", chunk[4:])[0]
                if kind == b"fmt ":
                    fmt = f.read(size)
                    channels, rate = struct.unpack("<HI", fmt[2:8])
                    frame_bytes = channels * struct.unpack("<H", fmt[14:16])[0] // 8
                    continue
                if kind == b"data" and rate and frame_bytes:
                    return size / frame_bytes / rate
                f.seek(size + (size & 1), 1)
    except OSError:
        return None


def process_factor(command, output, work):
    """Audio seconds of the WAV file written per second of the whole run, or None."""
    if os.path.exists(output):
        os.remove(output)  # every program creates its file afresh
    start = time.perf_counter()
    done = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    seconds = wav_seconds(output)
    if done.returncode != 0 or not seconds or wall <= 0:
        return None
    return seconds / wall


def pick_modules(folder, count):
    modules = sorted(f for f in os.listdir(folder) if f.lower().endswith(".xm"))
    if count:
        songs = [m for m in modules if "-test_" not in m]
        songs.sort(key=lambda m: (-os.path.getsize(os.path.join(folder, m)), m))
        modules = sorted(songs[:count])
    return modules


def table(title, names, modules, run_one, runs):
    """Runs every module through every program, alternating; prints one line per module."""
    print(title)
    print(f"{'module':44} " + " ".join(f"{n:>26}" for n in names) + f" {'ratio':>6}")
    medians = {n: [] for n in names}
    ratios = []
    for module in modules:
        factors = {n: [] for n in names}
        for _ in range(runs):
            for n in names:
                factors[n].append(run_one(n, module))
        cells, best = [], {}
        for n in names:
            ok = [f for f in factors[n] if f is not None]
            if len(ok) == len(factors[n]):
                best[n] = statistics.median(ok)
                cells.append(" ".join(f"{f:8.0f}" for f in ok))
            else:
                cells.append("failed")
        line = f"{module[:44]:44} " + " ".join(f"{c:>26}" for c in cells)
        if len(best) == len(names):
            for n in names:
                medians[n].append(best[n])
            ratio = best[names[0]] / max(best[n] for n in names[1:])
            ratios.append(ratio)
            line += f" {ratio:6.2f}"
        print(line, flush=True)
    print()
    if not ratios:
        print("no module rendered by all three programs\n")
        return None
    print(f"modules rendered by all three: {len(ratios)} of {len(modules)}")
    for n in names:
        print(f"median realtime factor {n:>10}: {statistics.median(medians[n]):8.0f}")
    faster = statistics.median(max(medians[n][i] for n in names[1:]) for i in range(len(ratios)))
    print(f"median realtime factor faster peer: {faster:8.0f}")
    median = statistics.median(ratios)
    print(f"median ratio {names[0]} / faster peer: {median:.2f} (lowest {min(ratios):.2f}, highest {max(ratios):.2f})")
    print(flush=True)
    return median


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZSS_BUILD", os.path.join(ROOT, "build")),
                        help="build directory holding zssrender (default: build)")
    parser.add_argument("--xm", default=os.path.join(ROOT, "..", "shared", "xm"), help="folder of modules")
    parser.add_argument("--pick", type=int, default=0, help="the N largest songs, no test modules")
    parser.add_argument("--mode", choices=["loop", "api", "process", "both", "all"], default="both")
    parser.add_argument("--seconds", type=float, default=60.0, help="music per loop run")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpus", default="", help="run every program under taskset -c CPUS")
    parser.add_argument("--quality", choices=["linear", "sinc"], default=None,
                        help="whole process only: zssrender at this quality, the peers at their defaults")
    args = parser.parse_args()

    zssrender = os.path.abspath(os.path.join(args.build, "zssrender"))
    if not os.access(zssrender, os.X_OK):
        sys.exit(f"no zssrender in {args.build}: build it first (cmake --build {args.build} --target zssrender)")
    modules = pick_modules(args.xm, args.pick)
    if not modules:
        sys.exit(f"no modules in {args.xm}")
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    names = ["zssrender", "libxmp", "libopenmpt"]

    quality = {"linear": ["--interpolation=linear"], "sinc": ["--interpolation=sinc", "--ramping"]}.get(args.quality)
    if quality:
        args.mode = "process"
    with tempfile.TemporaryDirectory() as temp:
        peers = build_peers(temp) if args.mode != "process" else {}
        if args.mode in ("api", "all"):
            libzss = build_libzss(temp, os.path.abspath(args.build))
            seconds = f"{args.seconds:g}"
            commands = {
                "zss_render": lambda path: [libzss, path, seconds],
                "libxmp": lambda path: [peers["libxmp"], path, seconds],
                "libopenmpt": lambda path: [peers["libopenmpt"], path, seconds],
            }
            table(f"C interface in-process: realtime factors (processor time), {args.runs} runs each, {seconds} s"
                  f" of music, blocks of 1024 frames; ratio = zss_render / faster peer",
                  ["zss_render", "libxmp", "libopenmpt"], modules, lambda n, m: loop_factor(pin + commands[n](os.path.join(args.xm, m))), args.runs)
        if args.mode in ("loop", "both", "all"):
            seconds = f"{args.seconds:g}"
            commands = {
                "zssrender": lambda path: [zssrender, "--bench", "--seconds", seconds, path],
                "libxmp": lambda path: [peers["libxmp"], path, seconds],
                "libopenmpt": lambda path: [peers["libopenmpt"], path, seconds],
            }
            table(f"render loop: realtime factors (processor time), {args.runs} runs each, {seconds} s of music;"
                  f" ratio = zssrender / faster peer", names, modules,
                  lambda n, m: loop_factor(pin + commands[n](os.path.join(args.xm, m))), args.runs)
        if args.mode in ("process", "both", "all"):
            work = os.path.join(temp, "work")
            os.mkdir(work)
            commands = {
                "zssrender": ([zssrender, "-o", "out.wav", "song.xm"], "out.wav"),
                "libxmp": (["xmp", "-i", "nearest", "-f", str(RATE), "-o", "x.wav", "song.xm"], "x.wav"),
                "libopenmpt": (["openmpt123", "--render", "--filter", "1", "--ramping", "0", "--dither", "0",
                                "--samplerate",
                                str(RATE), "--no-float", "-q", "song.xm"], "song.xm.wav"),
            }
            if quality:
                commands = {
                    "zssrender": ([zssrender] + quality + ["-o", "out.wav", "song.xm"], "out.wav"),
                    "libxmp": (["xmp", "-f", str(RATE), "-o", "x.wav", "song.xm"], "x.wav"),
                    "libopenmpt": (["openmpt123", "--render", "--samplerate", str(RATE), "--no-float", "-q",
                                    "song.xm"], "song.xm.wav"),
                }
            missing = [c[0][0] for c in commands.values() if shutil.which(c[0][0]) is None]
            if missing:
                sys.exit("not installed: " + ", ".join(missing))

            def run_one(n, module):
                shutil.copyfile(os.path.join(args.xm, module), os.path.join(work, "song.xm"))
                command, output = commands[n]
                return process_factor(pin + command, os.path.join(work, output), work)

            settings = f"zssrender {' '.join(quality)}, the peers at their defaults" if quality else "nearest, no ramps"
            table(f"whole process to a WAV file: realtime factors (wall clock, per audio second of the file),"
                  f" {args.runs} runs each; the peers are xmp and openmpt123; {settings}", names, modules, run_one,
                  args.runs)


if __name__ == "__main__":
    main()
