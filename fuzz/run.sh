#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time; any finding fails.
#   fuzz/run.sh [SECONDS [BUILDDIR]]     default 60 seconds each, build-fuzz/
# Each target runs as FUZZ_WORKERS (2) parallel jobs of SECONDS each (libFuzzer's -jobs), which
# share its corpus in BUILDDIR/fuzz/corpus/<target>, kept and growing from run to run. Every job
# keeps its whole output in BUILDDIR/fuzz/logs/<target>/fuzz-N.log until the target's next run;
# a finding goes to BUILDDIR/fuzz/findings/ with its job's log beside it (FINDING.log), and the
# log of a failing job is printed. Real modules from ../shared/xm join the seeds when that
# folder exists.
set -eu
SECONDS_EACH=${1:-60}
BUILD=${2:-build-fuzz}
JOBS=${JOBS:-2}
WORKERS=${FUZZ_WORKERS:-2}
cd "$(dirname "$0")/.."
ROOT=$(pwd)

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DZSS_FUZZ=ON -DZSS_TESTS=OFF -DZSS_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$JOBS" --target fuzz_loader fuzz_player fuzz_keys fuzz_settings zssfuzzseeds

mkdir -p "$BUILD/fuzz"
# The jobs run inside their log folder, so every path they get is absolute.
OUT=$(cd "$BUILD/fuzz" && pwd)
mkdir -p "$OUT/seeds/xm" "$OUT/seeds/keys" "$OUT/seeds/settings" "$OUT/findings" "$OUT/logs"
"$OUT/zssfuzzseeds" "$OUT/seeds/xm" "$OUT/seeds/keys" "$OUT/seeds/settings"
if [ -d ../shared/xm ]; then
    # Small real modules only: big ones are cut at max_len anyway and slow every pass.
    find ../shared/xm -name '*.xm' -size -256k -exec cp {} "$OUT/seeds/xm/" \;
fi

# Prints a job's log without libFuzzer's progress lines (#N NEW, REDUCE, pulse ...).
show_log() {
    echo "fuzz: ---- $1 (progress lines left out) ----" >&2
    grep -v -E '^#[0-9]+' "$1" >&2 || true
    echo "fuzz: ---- end of $1 ----" >&2
}

# run <target> <seeds> <dictionary> <options...>
run() {
    target=$1 seeds=$2 dict=$3
    shift 3
    logs=$OUT/logs/$target
    rm -rf "$logs"
    mkdir -p "$logs" "$OUT/corpus/$target"
    echo "fuzz: $target for $SECONDS_EACH s, $WORKERS jobs; logs in $logs"
    # With -jobs, libFuzzer writes each job's output to fuzz-N.log in the working folder and
    # keeps it; its own lines (one per finished job, with the job's exit code) go to jobs.log.
    failed=0
    (cd "$logs" && "$OUT/$target" -jobs="$WORKERS" -workers="$WORKERS" -max_total_time="$SECONDS_EACH" \
        -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -dict="$ROOT/fuzz/$dict" \
        -artifact_prefix="$OUT/findings/$target-" -print_final_stats=1 "$@" \
        "$OUT/corpus/$target" "$OUT/seeds/$seeds" >jobs.log 2>&1) || failed=1
    for log in "$logs"/fuzz-*.log; do
        [ -f "$log" ] || continue
        # A finding keeps the log that tells how it was found and what went wrong.
        sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | while read -r artifact; do
            [ -f "$artifact" ] && cp "$log" "$artifact.log"
        done
        grep -E '^stat::number_of_executed_units' "$log" | sed "s|^|fuzz: $target $(basename "$log") |"
    done
    if [ "$failed" -ne 0 ]; then
        grep -E '^=+ Job [0-9]+ exited with exit code' "$logs/jobs.log" >&2 || show_log "$logs/jobs.log"
        # Every job that did not end well, by its exit code.
        sed -n 's/^=* Job \([0-9]*\) exited with exit code \([-0-9]*\) .*/\1 \2/p' "$logs/jobs.log" |
            while read -r job code; do
                [ "$code" = 0 ] || show_log "$logs/fuzz-$job.log"
            done
        echo "fuzz: $target failed; its findings are in $OUT/findings/, each with its log beside it" >&2
        echo "$target" >>"$OUT/failed-targets"
        exit 1
    fi
}

run fuzz_loader xm xm.dict -max_len=262144
run fuzz_player xm xm.dict -max_len=65536
run fuzz_keys keys keys.dict -max_len=4096
run fuzz_settings settings settings.dict -max_len=256
echo "fuzz: no findings"
