#pragma once
// The native program's command line, read through the option table.
#include <iosfwd>
#include <optional>
#include <string_view>

#include "session/options.h"

namespace amber::session {

// Reads the command line into `options` and checks every value the table
// checks (ranges, steps, times, a stretch that would end before it starts);
// whether the output files can go ahead together is the program's to ask of
// the outputs. Returns nothing when the run should go ahead, else the exit
// code to end with at once: 0 after --help or --version (written to standard
// output), 2 for a wrong option, with the reason on standard error, each line
// with the program's prefix ("amber-horizon: "). `helpFooter` is a block of
// text the help shows after the steps (the player's keys).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options, std::string_view helpFooter = {});

// The same, writing the help and the version to `out` and the refusals to `err`.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options, std::ostream& out, std::ostream& err,
                                    std::string_view helpFooter = {});

}  // namespace amber::session
