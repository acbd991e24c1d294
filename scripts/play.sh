#!/bin/sh
# Builds the demo and plays it from its run directory (the demo reads its
# files from the current directory and renames its picture viewer there, never
# in the source tree). Arguments go to amber-horizon.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
RUN_DIR="$(pwd)/${BUILD_DIR:-build}/run"
cd "$RUN_DIR"
# The interlude runs its commands through the interpreter COMSPEC names; ours
# stands in when the user has none.
if [ -z "${COMSPEC:-}" ]; then
  COMSPEC="$RUN_DIR/COMMAND"
  export COMSPEC
fi
exec ./amber-horizon "$@"
