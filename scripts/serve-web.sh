#!/bin/sh
# Serves the web build's page (scripts/build-web.sh) on this machine only:
#
#   scripts/serve-web.sh [PORT]      then open http://127.0.0.1:PORT/ (default 8080)
#
# Options go in the address, as on the command line: ?seed=7&from=SpectrumScene
# &to=12&core=mame&sound=0&autostart=1. The files go out compressed where the
# build made a .gz beside them (scripts/serve-web.mjs, which the browser tests
# serve the page with too). BUILD_WEB_DIR picks another web build.
set -eu
cd "$(dirname "$0")/.."
PAGE=${BUILD_WEB_DIR:-build-web}/page
PORT=${1:-8080}
command -v node >/dev/null || { echo "serve-web: node is not installed (scripts/install-deps.sh --web)" >&2; exit 1; }
exec node scripts/serve-web.mjs "$PAGE" "$PORT"
