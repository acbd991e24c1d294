#!/bin/sh
# COMMAND: the command interpreter of the demo's run directory.
#
#   COMMAND /C REN OLD NEW       renames the file OLD to NEW in the current directory
#   COMMAND /C NAME [ARGS...]    runs the program NAME from the current directory
#
# It knows one built-in command, REN (also spelt RENAME), in any letter case,
# and otherwise runs the program it is given, looked up in the current
# directory only (a bare NAME also finds NAME.com or NAME.exe). Names and
# arguments are only ever data: nothing is expanded, searched on a path or
# handed to a shell. Errors are reported the way the DOS interpreter worded
# them, with a non-zero exit status.

set -u

Fail() {
  printf '%s\n' "$1" >&2
  exit 1
}

Lower() {
  printf '%s' "$1" | tr 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' 'abcdefghijklmnopqrstuvwxyz'
}

# A name in the current directory: not empty, no path, not "." or "..".
IsPlainName() {
  case $1 in
    '' | . | .. | */* | *\\*) return 1 ;;
  esac
  return 0
}

Exists() {
  [ -e "$1" ] || [ -L "$1" ]
}

RenameFile() {
  [ $# -ge 2 ] || Fail "Required parameter missing"
  [ $# -eq 2 ] || Fail "Too many parameters - $3"
  IsPlainName "$1" && IsPlainName "$2" || Fail "Invalid parameter"
  if [ -d "$1" ] || ! Exists "$1"; then
    Fail "File not found"
  fi
  if Exists "$2"; then
    Fail "Duplicate file name or file not found"
  fi
  mv -- "$1" "$2" 2>/dev/null || Fail "Access denied"
}

# Executables start with an ELF header or with "#!": anything else is not a
# program, and is never run as a shell script.
IsProgramFile() {
  magic=$(od -An -tx1 -N4 -- "$1" 2>/dev/null | tr -d ' \n')
  case $magic in
    7f454c46 | 2321*) return 0 ;;
  esac
  return 1
}

RunProgram() {
  name=$1
  shift
  IsPlainName "$name" || Fail "Bad command or file name"
  program=
  if [ -f "$name" ]; then
    program=$name
  else
    case $name in
      *.*) ;;
      *)
        for extension in com exe COM EXE; do
          if [ -f "$name.$extension" ]; then
            program=$name.$extension
            break
          fi
        done
        ;;
    esac
  fi
  [ -n "$program" ] || Fail "Bad command or file name"
  [ -x "$program" ] || Fail "Access denied"
  IsProgramFile "$program" || Fail "Error in EXE file"
  exec "./$program" "$@"
}

if [ $# -eq 0 ] || [ "$(Lower "$1")" != "/c" ]; then
  Fail "Usage: COMMAND /C command [arguments]"
fi
shift
[ $# -gt 0 ] || exit 0

command=$1
shift
case $(Lower "$command") in
  ren | rename) RenameFile "$@" ;;
  *) RunProgram "$command" "$@" ;;
esac
