#!/bin/sh
# Builds the library as WebAssembly with Debian's emscripten, and the page beside it, into
# build-web/ (or the folder given): zss.wasm, zss.js, index.html and the rest, ready for any
# static web server (web/serve.sh).
#   web/build.sh [FOLDER]
set -eu
cd "$(dirname "$0")/.."
OUT=${1:-build-web}
command -v emcmake >/dev/null 2>&1 || { echo "web/build.sh: emcmake not found (apt-get install emscripten)" >&2; exit 1; }
# Debian's emscripten runs its JavaScript tools on node with Debian's node modules (acorn), which
# a node from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S web -B "$OUT" -DCMAKE_BUILD_TYPE=Release >"${TMPDIR:-/tmp}/zss-web-configure.$$" 2>&1 ||
    { cat "${TMPDIR:-/tmp}/zss-web-configure.$$" >&2; rm -f "${TMPDIR:-/tmp}/zss-web-configure.$$"; exit 1; }
rm -f "${TMPDIR:-/tmp}/zss-web-configure.$$"
cmake --build "$OUT" -j "${JOBS:-8}"
