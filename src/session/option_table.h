#pragma once
// Every option a run can be given, once, for both ways of giving them: the
// command line (--seed 7) and a page's address (?seed=7). Each row names the
// option in either or both spellings, says what its value looks like and
// what it does, and reads and checks its value into the run's Options. The
// command line's parser and the page's both read this table, so a value is
// taken or refused the same way, in the same words, whichever way it came.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/common/output_request.h"
#include "session/options.h"

namespace amber::session {

// The two ways an option is written: "--seed 7" or "seed=7".
enum class Spelling { CommandLine, Page };

struct OptionRow {
  std::string_view commandLine;  // "--seed"; empty: the page's only
  std::string_view page;         // "seed"; empty: the command line's only
  std::string_view valueName;    // how the help shows the value ("N"); empty for a switch
  std::string_view help;
  // A switch: on the command line a flag without a value, which sets it to
  // `flagMeans` (--no-sound means sound off); in a page's address it takes
  // yes or no (sound=0).
  void (*setSwitch)(Options&, bool on) = nullptr;
  bool flagMeans = true;
  // An option with a value: reads and checks the value into the options;
  // the reason it is refused, or nothing when it is taken. Each value given
  // is read in turn: a repeatable option adds one each time (a screenshot),
  // any other keeps the last.
  std::optional<std::string> (*readValue)(std::string_view value, Options&) = nullptr;

  bool isSwitch() const { return setSwitch != nullptr; }
  std::string_view name(Spelling s) const { return s == Spelling::CommandLine ? commandLine : page; }
};

// Every row, in the order the help lists them.
std::span<const OptionRow> OptionTable();

// The row of that name in that spelling ("--seed", "seed"); null if none.
const OptionRow* FindOption(std::string_view name, Spelling spelling);

// A switch's value as a page's address writes it: yes or no, 1 or 0, true or
// false, on or off, in any case. Nothing when it is none of these.
std::optional<bool> ReadSwitchValue(std::string_view text);

// The row's flag given on the command line (a switch).
void GiveFlag(const OptionRow& row, Options& options);

// `value` given to the row: nothing when it is taken, else the refusal in
// words, naming the option as `spelling` writes it ("--seed 7x: ..." or
// "seed=7x: ..."), the reason the same in both.
std::optional<std::string> GiveValue(const OptionRow& row, std::string_view value, Spelling spelling, Options& options);

// What is wrong with the options taken together, once each has been read:
// a stretch that would end before it starts. One message each.
std::vector<std::string> CheckTogether(const Options& options, Spelling spelling);

// `text` with its control characters (a line end, an escape) written as
// \xHH: what was given is said in a message as one plain line, whoever wrote
// it (a link's address may carry any byte).
std::string Printable(std::string_view text);

// A place in the run as --from and --to take it: a step's number (1 for the
// first), a step's name in any case, NAME:K for the K-th step of that name
// (SetGraphMode:2), or a moment of virtual time with its unit: 61.5s,
// 61500ms, 1:01.5 (minutes and seconds). Nothing, with the reason in *why,
// when the text is none of these.
std::optional<RunPoint> ReadRunPoint(std::string_view text, std::string* why = nullptr);

// A run point written back as ReadRunPoint reads it: a step by its name
// (NAME:K for a later step of a repeated name), a moment in seconds
// ("61.5s", down to the nanosecond).
std::string RunPointText(const RunPoint& point);

// "MS:FILE.png": a time in milliseconds from the first refresh on, within
// the reach of the machine's clock, and a file name. Nothing, with the
// reason in *why, when the text is not one.
std::optional<host::Screenshot> ReadScreenshot(std::string_view text, std::string* why = nullptr);

// The help's account of the places --from and --to take: numbering from 1,
// NAME:K, times with their units, and the program's steps, numbered.
std::string RunPointHelp();

}  // namespace amber::session
