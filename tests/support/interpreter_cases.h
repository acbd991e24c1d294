#pragma once
// Our command interpreter's cases: a command line, the files before, what it
// says and how it ends, the files after. Run against data/command.sh and
// against the interpreter the web page runs in its own process.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace amber::testing {

struct InterpreterCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> before;  // name, content (".exe": executable)
  int status;                                                // -1: any failure
  const char* output;                                        // exact output, or a message it contains
  std::vector<std::pair<std::string, std::optional<std::string>>> after;
  bool runsAProgram = false;  // a program of the directory (a shell script here) runs
};

inline constexpr const char* kEchoArgs = "#!/bin/sh\nprintf '[%s]\\n' \"$@\"\n";

inline const InterpreterCase kInterpreterCases[] = {
    {"Renames", {"/C", "ren", "a", "c"}, {{"a", "A"}}, 0, "", {{"a", std::nullopt}, {"c", "A"}}},
    {"RenameInAnyCase", {"/c", "REN", "a", "c"}, {{"a", "A"}}, 0, "", {{"a", std::nullopt}, {"c", "A"}}},
    {"RenameSpeltOut", {"/C", "Rename", "a", "c"}, {{"a", "A"}}, 0, "", {{"c", "A"}}},
    {"RenameMissingFile", {"/C", "ren", "x", "c"}, {{"a", "A"}}, -1, "File not found",
     {{"a", "A"}, {"c", std::nullopt}}},
    {"RenameOntoExistingFile", {"/C", "ren", "a", "b"}, {{"a", "A"}, {"b", "B"}}, -1,
     "Duplicate file name or file not found", {{"a", "A"}, {"b", "B"}}},
    {"RenameWithoutTarget", {"/C", "ren", "a"}, {{"a", "A"}}, -1, "Required parameter missing", {{"a", "A"}}},
    {"RenameTooManyNames", {"/C", "ren", "a", "b", "c"}, {{"a", "A"}}, -1, "Too many parameters",
     {{"a", "A"}, {"b", std::nullopt}}},
    {"RenameOutOfTheDirectory", {"/C", "ren", "a", "../a"}, {{"a", "A"}}, -1, "Invalid parameter", {{"a", "A"}}},
    {"RenameTakesNoWildcards", {"/C", "ren", "*", "c"}, {{"a", "A"}}, -1, "File not found",
     {{"a", "A"}, {"c", std::nullopt}}},
    {"RunsAProgramWithItsArgumentsAsData",
     {"/C", "tool.exe", "$(touch pwned)", "*", ";touch", "pwned2", "`id`"},
     {{"tool.exe", kEchoArgs}, {"a", "A"}}, 0, "[$(touch pwned)]\n[*]\n[;touch]\n[pwned2]\n[`id`]\n",
     {{"pwned", std::nullopt}, {"pwned2", std::nullopt}}, true},
    {"BareNameFindsTheExe", {"/C", "tool", "x"}, {{"tool.exe", kEchoArgs}}, 0, "[x]\n", {}, true},
    {"ProgramStatusIsPassedOn", {"/C", "fail.exe"}, {{"fail.exe", "#!/bin/sh\nexit 3\n"}}, 3, "", {}, true},
    {"MissingProgram", {"/C", "gifs.exe"}, {{"a", "A"}}, -1, "Bad command or file name", {}},
    {"NoSearchOnThePath", {"/C", "sh", "-c", "touch pwned"}, {}, -1, "Bad command or file name",
     {{"pwned", std::nullopt}}},
    {"NoPathsToPrograms", {"/C", "/bin/sh", "-c", "touch pwned"}, {}, -1, "Bad command or file name",
     {{"pwned", std::nullopt}}},
    {"DataIsNeverRunAsAScript", {"/C", "data.exe"}, {{"data.exe", "touch pwned\n"}}, -1, "Error in EXE file",
     {{"pwned", std::nullopt}}},
    {"OnlyWithSlashC", {"ren", "a", "b"}, {{"a", "A"}}, -1, "/C", {{"a", "A"}, {"b", std::nullopt}}},
};

inline void PrintTo(const InterpreterCase& c, std::ostream* os) { *os << c.name; }

}  // namespace amber::testing
