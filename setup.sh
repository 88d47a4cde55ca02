#!/bin/sh
# Sets up a Debian machine for the Zentari Sound Server and builds it; ./setup.sh --help tells how.
set -eu

usage() {
    cat <<'EOF'
usage: ./setup.sh [--test | --help]
  (none)   install the Debian packages that building and playing need, build the libraries
           and programs in build/, and play examples/demo.xm with build/os2/ztrplay (Esc stops)
  --test   install those and the packages the tests need, build everything and run every test
           twice: a normal build in build/ (warnings as errors, with the WebAssembly build in
           build-web/ and the page in headless Chromium) and a sanitizer build in build-asan/; then the set-up for playing (build-play/), the soak, the threaded tests
           under ThreadSanitizer (build-tsan/) and a bounded fuzz run (build-fuzz/)
  --help   this text; nothing is installed or built
EOF
}

# What the option asks for is settled before anything is installed.
case "$#:${1:-}" in
    0:) MODE=play ;;
    1:--test) MODE=test ;;
    1:--help | 1:-h) usage; exit 0 ;;
    *)
        # The argument as text, so that a control byte in it cannot move the cursor.
        echo "setup: unknown option: $(printf '%s' "$*" | tr -c '[:print:]' '?')" >&2
        usage >&2
        exit 2
        ;;
esac

# Building and playing: the compiler, make and CMake, pkg-config (which finds the next three),
# libsndfile (WAV files), ALSA (the sound card) and ncursesw (the full screen).
PLAY_PACKAGES="g++ make cmake pkg-config libsndfile1-dev libasound2-dev libncurses-dev"
# The tests: GoogleTest, Google Benchmark, clang with libFuzzer and its sanitizers (the fuzz
# run), sox (its soxi reads back the recordings' headers), tmux (the programs on a terminal),
# man-db (the installed man pages are read with man -l), emscripten (the library as WebAssembly,
# web/build.sh) and chromium (the page's test in a headless browser).
TEST_PACKAGES="libgtest-dev libbenchmark-dev clang libclang-rt-dev sox tmux man-db emscripten chromium"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cd "$(dirname "$0")"

# install_missing <packages...>
install_missing() {
    missing=""
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "setup: installing$missing"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    else
        echo "setup: these Debian packages are missing:$missing" >&2
        echo "setup: install them as root (apt-get install$missing) and run this again" >&2
        exit 1
    fi
}

# build <dir> <cmake options...>
build() {
    dir=$1
    shift
    cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j "$JOBS"
}

# stage_failed <stage> <what>: the last line says which stage failed and what in it.
stage_failed() {
    echo "setup: the $1 stage failed: $2" >&2
    exit 1
}

# build_stage <stage> <dir> <cmake options...>
build_stage() {
    stage=$1
    shift
    build "$@" || stage_failed "$stage" "the build in $1/"
}

# test_stage <stage> <dir> <ctest options...>: ctest in <dir>; on failure the last line names the
# tests that failed, as ctest listed them.
test_stage() {
    stage=$1 dir=$2
    shift 2
    failed_log=$dir/Testing/Temporary/LastTestsFailed.log
    rm -f "$failed_log"
    (cd "$dir" && "$@") && return 0
    if [ -s "$failed_log" ]; then
        stage_failed "$stage" "$(sed 's/^[0-9]*://' "$failed_log" | tr '\n' ' ' | sed 's/ $//')"
    fi
    stage_failed "$stage" "ctest in $dir/"
}

# build_play_set <dir> [cmake options...]: the libraries and programs alone, the tests and
# benchmarks being --test's, without debugging information, which playing does not need, and each
# library compiled as one unit (CMake's unity build): half the processor time of a file-by-file
# build.
build_play_set() {
    dir=$1
    shift
    build "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DZSS_TESTS=OFF -DZSS_BENCHMARKS=OFF "$@"
}

# demo_checks <tree>: checksums of what the tree's zssrender makes of the demo under both rules: 40 s
# of PCM and the voices trace of 10 s (each voice's sample, rate, volume, panning and position per
# tick, and the tick's output), into <tree>/demo.sum. False when a render fails or traces nothing.
demo_checks() {
    tree=$1
    : >"$tree/demo.sum"
    for rules in system ft2; do
        "$tree/zssrender" --rules=$rules -s 40 -o - examples/demo.xm >"$tree/demo.pcm" 2>/dev/null || return 1
        [ -s "$tree/demo.pcm" ] || return 1
        cksum <"$tree/demo.pcm" >>"$tree/demo.sum"
        "$tree/zssrender" --rules=$rules -s 10 --trace=voices -o /dev/null examples/demo.xm \
            >/dev/null 2>"$tree/demo.trace" || return 1
        grep '^tick=' "$tree/demo.trace" >"$tree/demo.ticks" || return 1
        cksum <"$tree/demo.ticks" >>"$tree/demo.sum"
    done
    rm -f "$tree/demo.pcm" "$tree/demo.trace" "$tree/demo.ticks"
}

# The set-up for playing compiles the same sources another way: its zssrender must write what the
# tested build writes, to the byte, and play alike tick by tick.
check_play_set() {
    build_play_set build-play -DZSS_WERROR=ON || stage_failed "play set-up" "the build in build-play/"
    for tree in build build-play; do
        demo_checks "$tree" || stage_failed "play set-up" "$tree/zssrender did not render the demo"
    done
    if ! cmp -s build/demo.sum build-play/demo.sum; then
        stage_failed "play set-up" "the unity build's zssrender writes other bytes or another trace than build/'s"
    fi
}

run_tests() {
    # The project's own build type, with debugging information for the tests' failures; the set-up
    # for playing may have left build/ at Release and unity.
    build_stage normal build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=OFF -DZSS_WERROR=ON \
        -DZSS_TESTS=ON -DZSS_BENCHMARKS=ON
    # The WebAssembly build, which the normal stage's browser test (tests/web) serves.
    JOBS=$JOBS web/build.sh build-web || stage_failed web "web/build.sh build-web"
    test_stage normal build ctest --output-on-failure -j "$JOBS" --timeout 900
    build_stage sanitizers build-asan -DZSS_WERROR=ON -DZSS_SANITIZE=ON -DZSS_TESTS=ON -DZSS_BENCHMARKS=OFF
    test_stage sanitizers build-asan ctest --output-on-failure -j "$JOBS" --timeout 1800
    check_play_set
    run_robustness
    echo "setup: every test passed"
}

# --- Robustness stages: soak, ThreadSanitizer, fuzzing -------------------------------------
# SOAK_MINUTES: machine minutes per real module in the soak (30, under a minute of CPU in all).
# FUZZ_SECONDS: seconds per fuzz target.
SOAK_MINUTES=${SOAK_MINUTES:-30}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
# The tests whose code runs on more than one thread.
TSAN_LABELS="machine|console|dosdevices|dosplatform|os2devices|os2platform|programs|ztrplay|library"

run_soak() {
    # Skipped by itself when ../shared/xm is absent.
    test_stage soak build-asan env ZSS_SOAK=1 ZSS_SOAK_MINUTES="$SOAK_MINUTES" \
        ctest --output-on-failure -L soak --timeout 3600
}

run_tsan() {
    build_stage ThreadSanitizer build-tsan -DZSS_WERROR=ON -DZSS_TESTS=ON -DZSS_BENCHMARKS=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
        -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
    # One test at a time: the terminal tests keep time with tmux, slow under the sanitizer.
    # Any report fails the test that made it; nothing is suppressed.
    test_stage ThreadSanitizer build-tsan env TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
        ctest --output-on-failure -L "$TSAN_LABELS" --timeout 1800
}

run_fuzz() {
    rm -f build-fuzz/fuzz/failed-targets
    JOBS=$JOBS fuzz/run.sh "$FUZZ_SECONDS" build-fuzz && return 0
    if [ -s build-fuzz/fuzz/failed-targets ]; then
        stage_failed fuzzing "$(tr '\n' ' ' <build-fuzz/fuzz/failed-targets | sed 's/ $//')"
    fi
    stage_failed fuzzing "fuzz/run.sh"
}

run_robustness() {
    run_soak
    run_tsan
    run_fuzz
}

play() {
    build_play_set build
    # The OS/2 build plays through its direct audio device with no setting at all; the DOS build
    # needs BLASTER or ULTRASND to find a card.
    exec build/os2/ztrplay examples/demo.xm
}

case "$MODE" in
    play)
        install_missing $PLAY_PACKAGES
        play
        ;;
    test)
        install_missing $PLAY_PACKAGES $TEST_PACKAGES
        run_tests
        ;;
esac
