#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time; any finding fails.
#   fuzz/run.sh [SECONDS [BUILDDIR]]     default 60 seconds each, build-fuzz/
# Corpora grow in BUILDDIR/fuzz/corpus/<target> and are kept between runs; findings are written
# to BUILDDIR/fuzz/findings/. Real modules from ../shared/xm join the seeds when that folder exists.
set -eu
SECONDS_EACH=${1:-60}
BUILD=${2:-build-fuzz}
JOBS=${JOBS:-2}
cd "$(dirname "$0")/.."
ROOT=$(pwd)

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DZSS_FUZZ=ON -DZSS_TESTS=OFF -DZSS_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$JOBS" --target fuzz_loader fuzz_player fuzz_keys fuzz_settings zssfuzzseeds

OUT=$BUILD/fuzz
mkdir -p "$OUT/seeds/xm" "$OUT/seeds/keys" "$OUT/seeds/settings" "$OUT/findings"
"$OUT/zssfuzzseeds" "$OUT/seeds/xm" "$OUT/seeds/keys" "$OUT/seeds/settings"
if [ -d ../shared/xm ]; then
    # Small real modules only: big ones are cut at max_len anyway and slow every pass.
    find ../shared/xm -name '*.xm' -size -256k -exec cp {} "$OUT/seeds/xm/" \;
fi

# run <target> <seeds> <dictionary> <options...>
run() {
    target=$1 seeds=$2 dict=$3
    shift 3
    mkdir -p "$OUT/corpus/$target"
    echo "fuzz: $target for $SECONDS_EACH s"
    if ! "$OUT/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -dict="$ROOT/fuzz/$dict" -artifact_prefix="$OUT/findings/$target-" -print_final_stats=1 "$@" \
        "$OUT/corpus/$target" "$OUT/seeds/$seeds" >"$OUT/$target.log" 2>&1; then
        tail -n 60 "$OUT/$target.log" >&2
        echo "fuzz: $target found a fault; the input is in $OUT/findings/" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units' "$OUT/$target.log" | sed "s/^/fuzz: $target /"
}

run fuzz_loader xm xm.dict -max_len=262144
run fuzz_player xm xm.dict -max_len=65536
run fuzz_keys keys keys.dict -max_len=4096
run fuzz_settings settings settings.dict -max_len=256
echo "fuzz: no findings"
