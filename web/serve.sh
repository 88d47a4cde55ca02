#!/bin/sh
# Serves the WebAssembly build (build-web/, or the folder given) on this machine alone with
# Python's http.server, for trying the page: open http://localhost:8000/ and drop a .xm on it.
#   web/serve.sh [FOLDER] [PORT]
set -eu
cd "$(dirname "$0")/.."
DIR=${1:-build-web}
PORT=${2:-8000}
[ -f "$DIR/zss.wasm" ] || { echo "web/serve.sh: no $DIR/zss.wasm: run web/build.sh first" >&2; exit 1; }
echo "web/serve.sh: http://localhost:$PORT/ (Ctrl-C stops)"
exec python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$DIR"
