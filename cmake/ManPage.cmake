# The manual page amber-horizon(6), made from the program's own --help so
# that the options it lists are always the ones the program takes. Run as a
# script at build time:
#
#   cmake -DPROGRAM=path/to/amber-horizon -DOUTPUT=amber-horizon.6 -P ManPage.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT PROGRAM OR NOT OUTPUT)
  message(FATAL_ERROR "ManPage.cmake: PROGRAM and OUTPUT must be given")
endif()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE help_result TIMEOUT 30)
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE version_result TIMEOUT 30)
if(NOT help_result EQUAL 0 OR NOT version_result EQUAL 0)
  message(FATAL_ERROR "ManPage.cmake: ${PROGRAM} --help / --version failed")
endif()
string(STRIP "${version}" version)

# Text as roff reads it: backslashes and hyphens escaped, no line starting
# with a control character.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

set(description "")
set(options "")
set(section "description")
set(pending "")  # an option whose text is on the next line
# CLI11 puts each option's text at column 30, or on the next line when the
# option itself is longer.
set(column 30)
foreach(line IN LISTS lines)
  if(line MATCHES "^Usage:")
    set(section "usage")
  elseif(line MATCHES "^Options:")
    set(section "options")
  elseif(section STREQUAL "description" AND NOT line STREQUAL "")
    roff_text(text "${line}")
    string(APPEND description "${text}\n")
  elseif(section STREQUAL "options" AND line MATCHES "^  -")
    string(LENGTH "${line}" length)
    set(option_text "${line}")
    set(text "")
    if(length GREATER column)
      string(SUBSTRING "${line}" 0 ${column} head)
      if(head MATCHES "  $")
        set(option_text "${head}")
        string(SUBSTRING "${line}" ${column} -1 text)
      endif()
    endif()
    string(STRIP "${option_text}" option_text)
    string(STRIP "${text}" text)
    # "-h,--help" and "--seed INT": the names in bold, the value in italics.
    string(REGEX MATCH "^[^ ]+" names "${option_text}")
    string(LENGTH "${names}" names_length)
    string(SUBSTRING "${option_text}" ${names_length} -1 value)
    string(STRIP "${value}" value)
    string(REPLACE "," ", " names "${names}")
    string(REGEX REPLACE "\\{false\\}$" "" names "${names}")
    roff_text(names "${names}")
    roff_text(value "${value}")
    set(entry ".TP\n\\fB${names}\\fR")
    if(NOT value STREQUAL "")
      string(APPEND entry " \\fI${value}\\fR")
    endif()
    string(APPEND options "${entry}\n")
    if(text STREQUAL "")
      set(pending TRUE)
    else()
      roff_text(text "${text}")
      string(APPEND options "${text}\n")
      set(pending "")
    endif()
  elseif(section STREQUAL "options" AND pending AND line MATCHES "^ +[^ ]")
    string(STRIP "${line}" text)
    roff_text(text "${text}")
    string(APPEND options "${text}\n")
    set(pending "")
  endif()
endforeach()
if(options STREQUAL "")
  message(FATAL_ERROR "ManPage.cmake: no options found in the output of --help")
endif()
roff_text(version_text "${version}")

file(WRITE ${OUTPUT} ".TH AMBER\\-HORIZON 6 \"\" \"${version_text}\" \"Games\"
.SH NAME
amber\\-horizon \\- the demo Amber Horizon III by Kalvex, on an emulated 1990s PC
.SH SYNOPSIS
.B amber\\-horizon
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
${description}.PP
The demo plays its scenes once, in a fixed order, and ends. Everything runs on
an emulated PC with a virtual clock, so a headless run, a recording and a run
in a window show the same demo, frame for frame.
.PP
Ctrl\\-Break or Ctrl\\-C in the window is the demo's break key; closing the
window ends the run.
.SH THE INTERLUDE
After the plasma the demo renames its picture viewer \\fIorbix.dat\\fR to
\\fIgifs.exe\\fR and runs it through the command interpreter \\fBCOMSPEC\\fR names.
The viewer shows seven pictures on the demo's own screen, in the window or in
a recording, each held three seconds; the first key ends the show, also a key
pressed before it started (during the plasma or the narration). Then the demo
renames the viewer back; a run broken off during the interlude renames it back
on its way out.
.PP
Every program the demo runs gets the emulated PC's screen and keyboard through
a channel: a socket on descriptor 3, named in \\fB\\%AMBER_GUEST_SCREEN\\fR, on
which it may set a video mode and the palette, put pictures, hold a while or
until a key and read keys. In a window virtual time follows the wall clock
meanwhile; headless it passes only as the program holds, so a seeded recording
is the same every time. What a program prints appears on the emulated text
screen and on standard output. A program that does not use the channel just
runs: headless it gets no \\fBDISPLAY\\fR and its standard input is
\\fI/dev/null\\fR. Each runs in a process group of its own, ended whole when the
run stops.
.SH THE END
The credits stay on the screen after the program ends. A run of the whole demo
that shows its picture (a window, \\fB\\-\\-record\\fR, \\fB\\-\\-screenshot\\-at\\fR)
holds that last screen five seconds of virtual time; the window then waits for
a key or a close, at most ten seconds more. The exit status is the program's.
.SH OPTIONS
${options}.SH RECORDING
With \\fB\\-\\-headless \\-\\-record\\fR \\fIFILE\\fR the run is rendered as fast as the
machine allows into a video: H.264 and AAC in MP4 (or Matroska for a name
ending in .mkv), 1280x960 (4:3, every mode scaled to fill it in whole pixels),
at a variable frame rate: one frame for each refresh of the emulated display
that changed the picture, at that refresh's own moment (at most 70 a second,
the text mode's and mode 13h's rate; 59.94 in 640x480). The picture and the
sound are taken from the same virtual clock. The file appears only when the recording is
complete; a failed or interrupted recording leaves none. Recording needs
\\fBffmpeg\\fR(1) on the PATH.
.SH FILES
.TP
\\fI$XDG_DATA_HOME/amber\\-horizon/run\\fR (default \\fI~/.local/share/amber\\-horizon/run\\fR)
The directory the demo runs in: its instrument file and its picture viewer,
copied there from the installed ones whenever one is missing or differs. The
instrument file is read even where it may not be written, and found whatever
the case of its name. Relative file names given to the options are taken from
the directory the command was typed in, and the window's screenshots (F12) are
saved there.
A \\fIgifs.exe\\fR there that is not the demo's picture viewer (which a run
stopped during the interlude may leave under that name) is left as it is,
and the interlude runs it.
.SH ENVIRONMENT
.TP
.B COMSPEC
The command interpreter the demo's interlude runs its commands through; when
unset, the one installed with the demo.
.TP
.B XDG_DATA_HOME
Where the run directory is made, when it is an absolute path; a relative one
is ignored, as the XDG base directory rules say.
.TP
.B AMBER_START_DIR
Set by \\fBamber\\-horizon\\fR for the program it starts from the run
directory: the directory the command was typed in.
.TP
.B AMBER_GUEST_SCREEN
Set by the demo for the programs it runs: the descriptor of their screen
channel. The picture viewer started by hand, without it, opens a window of its
own.
.SH EXIT STATUS
0 at the end of the demo, with every output written; 1 when the emulated
machine cannot run it (no display) or an output file could not be opened or
written; 2 for a wrong option or option value; 100 when the instrument file
could not be read (the runtime's disk read error); 103 for the runtime's
file error (a file not open, or one that could not be closed); 255 when the
run was broken off (break key, window closed, SIGINT, SIGTERM or SIGHUP, or
the display lost).
.SH OUTPUT FILES
Every output file is written under a scratch name beside its own and takes
its name only when the run has come to its end with the file whole; a run
that ends any other way leaves an earlier file of that name as it was.
Devices, pipes and descriptors (\\fI/dev/stdout\\fR, \\fI/dev/fd/N\\fR) are
written straight.
.SH SEE ALSO
\\fBffmpeg\\fR(1)
")
