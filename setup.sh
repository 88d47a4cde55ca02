#!/bin/sh
# Sets up a Debian machine for the Zentari Sound Server and builds it.
#   ./setup.sh          install what is missing, build, and play examples/demo.xm
#   ./setup.sh --test   install what is missing, then build and run every test twice:
#                       a normal build in build/ and a sanitizer build in build-asan/
set -eu

PACKAGES="g++ cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
libasound2-dev libncurses-dev clang sox tmux"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cd "$(dirname "$0")"

install_missing() {
    missing=""
    for p in $PACKAGES; do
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
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j "$JOBS"
}

run_tests() {
    build build -DZSS_WERROR=ON
    (cd build && ctest --output-on-failure -j "$JOBS" --timeout 900)
    build build-asan -DZSS_WERROR=ON -DZSS_SANITIZE=ON -DZSS_BENCHMARKS=OFF
    (cd build-asan && ctest --output-on-failure -j "$JOBS" --timeout 1800)
    echo "setup: every test passed"
}

play() {
    build build
    # The full-screen player when it is there; the simple one otherwise.
    if [ -x build/dos/ztrplay ]; then
        exec build/dos/ztrplay examples/demo.xm
    fi
    exec build/dos/zssplay examples/demo.xm
}

install_missing
case "${1:-}" in
    --test) run_tests ;;
    "") play ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
