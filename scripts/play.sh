#!/bin/sh
# Builds the demo and plays it from its run directory (the demo reads its
# files from the current directory and renames its picture viewer there, never
# in the source tree). Arguments go to amber-horizon.
#
# With no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY
# set), it says so and renders the demo to a video file in the run directory
# instead.
#
# It builds only what playing needs: the program and its run directory (the
# picture viewer, the command interpreter, the data files); scripts/test.sh
# builds the rest. File names given to the output options are taken from the
# directory the command was typed in, as with the installed launcher, and so
# are the window's screenshots (F12).
set -eu
START_DIR=$(pwd)
cd "$(dirname "$0")/.."
. ./cmake/output_paths.sh
AMBER_START_DIR=$START_DIR
export AMBER_START_DIR
scripts/build.sh run-dir
case ${BUILD_DIR:-build} in
  /*) RUN_DIR="$BUILD_DIR/run" ;;
  *) RUN_DIR="$(pwd)/${BUILD_DIR:-build}/run" ;;
esac
cd "$RUN_DIR"
# The interlude runs its commands through the interpreter COMSPEC names; ours
# stands in when the user has none.
if [ -z "${COMSPEC:-}" ]; then
  COMSPEC="$RUN_DIR/COMMAND"
  export COMSPEC
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=no
  recording=no
  for arg in "$@"; do
    case $arg in
      --headless) headless=yes ;;
      --record | --record=*) recording=yes ;;
    esac
  done
  if [ "$headless" = no ] && [ "$recording" = no ]; then
    VIDEO="$RUN_DIR/amber-horizon.mp4"
    echo "play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo to $VIDEO instead" >&2
    if ! command -v ffmpeg >/dev/null 2>&1; then
      echo "play: recording needs ffmpeg (scripts/install-deps.sh installs it)" >&2
      exit 1
    fi
    ./amber-horizon --headless --record "$VIDEO" "$@"
    echo "$VIDEO"
    exit 0
  fi
fi
exec ./amber-horizon "$@"
