#!/bin/sh
# Serves the web build's page (scripts/build-web.sh) on this machine only:
#
#   scripts/serve-web.sh [PORT]      then open http://127.0.0.1:PORT/ (default 8080)
#
# Options go in the address, as on the command line: ?seed=7&from=SpectrumScene
# &to=12&core=mame&sound=0&autostart=1.
set -eu
cd "$(dirname "$0")/.."
PAGE=${BUILD_WEB_DIR:-build-web}/page
PORT=${1:-8080}
[ -f "$PAGE/index.html" ] || { echo "serve-web: no page in $PAGE: run scripts/build-web.sh first" >&2; exit 1; }
echo "serve-web: http://127.0.0.1:$PORT/ (Ctrl-C stops)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$PAGE" "$PORT"
