# Shell code shared by scripts/play.sh (which sources it) and the installed
# launcher (cmake/launcher.sh.in, into which the build copies it): both start
# the program from its run directory, so the file names a user gives to the
# output options must first be made absolute against the directory the command
# was typed in, here START_DIR. Rewrites the positional parameters in place,
# in the `--opt value` and `--opt=value` forms (for --screenshot-at MS:FILE,
# only the file). It runs at the top level of the script that includes it:
# a function could not rewrite the script's own arguments.

# Prints a file name made absolute against START_DIR; an empty one stays empty
# for the program to refuse.
AbsoluteOutput() {
  case $1 in
    /* | '') printf '%s' "$1" ;;
    *) printf '%s/%s' "$START_DIR" "$1" ;;
  esac
}

# Prints --screenshot-at's MS:FILE with its file made absolute.
AbsoluteShot() {
  case $1 in
    *:*) printf '%s:%s' "${1%%:*}" "$(AbsoluteOutput "${1#*:}")" ;;
    *) printf '%s' "$1" ;;
  esac
}

output_count=$#
while [ "$output_count" -gt 0 ]; do
  output_arg=$1
  shift
  output_count=$((output_count - 1))
  case $output_arg in
    --record | --wav | --opl-capture | --trace | --screenshot-at)
      set -- "$@" "$output_arg"
      if [ "$output_count" -gt 0 ]; then
        if [ "$output_arg" = --screenshot-at ]; then
          set -- "$@" "$(AbsoluteShot "$1")"
        else
          set -- "$@" "$(AbsoluteOutput "$1")"
        fi
        shift
        output_count=$((output_count - 1))
      fi
      ;;
    --screenshot-at=*)
      set -- "$@" "--screenshot-at=$(AbsoluteShot "${output_arg#*=}")"
      ;;
    --record=* | --wav=* | --opl-capture=* | --trace=*)
      set -- "$@" "${output_arg%%=*}=$(AbsoluteOutput "${output_arg#*=}")"
      ;;
    *)
      set -- "$@" "$output_arg"
      ;;
  esac
done
unset output_arg output_count
