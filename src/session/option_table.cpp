/*
 * Turns option text, from the command line or a page's address, into fields of Options, and a
 * refusal into a printable sentence. A static table of rows joins both spellings and the help to a
 * setter or reader; GiveFlag and GiveValue call these, and GiveValue puts the option as written
 * before the reason that comes back. Steps and times go through ReadRunPoint, which counts time in
 * whole nanoseconds with overflow checks, and RunPointText writes them out again. CheckTogether
 * belongs last, once both ends of the run hold their final values.
 */
#include "session/option_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "driver/run_demo.h"
#include "platform/machine/machine.h"

namespace amber::session {
namespace {

using machine::Nanos;

// These limits are also spelled out as text, in the refusals of ReadSpeed and ReadScale and in the
// help for --scale, so a change here must be made there too.
constexpr double kSlowest = 0.01;
constexpr double kFastest = 1000.0;
constexpr int kLargestScale = 8;
// The latest screenshot time the clock can hold, in ms (just below the
// largest count of nanoseconds, 9.22e12 ms).
constexpr double kLatestShotMs = 9.2e12;
// Sums and products are tested against this before they are formed, since signed overflow is
// undefined and could not be detected afterwards.
constexpr Nanos kLatestNanos = std::numeric_limits<Nanos>::max();

// Begins with a verb because GiveValue puts the option and its value in front, as in "--from 5x:
// wants a step ...".
constexpr std::string_view kRunPointForms =
    "wants a step (its number, its name or NAME:K) or a time with its unit (61.5s, 61500ms or 1:01.5)";

// Sets the step alone and leaves the time as it was built; the rest of the code asks isTime()
// which of the two kinds a point is.
RunPoint StepPoint(int number) {
  RunPoint point;
  point.step = number;
  return point;
}

RunPoint TimePoint(Nanos t) {
  RunPoint point;
  point.time = t;
  return point;
}

// A plain ASCII range: it does not depend on the locale and is defined for negative char values,
// which std::isdigit is not.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  // The sizes must be compared first, as this form of std::equal takes the length from a alone and
  // would read past a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// A whole number written as digits (a sign allowed where T has one), with
// nothing after it and nothing out of T's range.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: ec catches a value too large for T, while the end pointer catches
  // leftovers, as in "12x", where from_chars succeeds after two digits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A number as strtod reads it, the whole text and nothing else, finite.
std::optional<double> RealNumber(std::string_view text) {
  // strtod would also skip leading blanks and take "inf", "nan" or a plus sign; looking at the
  // first character shuts these out. "-inf" gets through here and is stopped by isfinite below.
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.' || text.front() == '-')) return std::nullopt;
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A count of nanoseconds in units of `unit` (a power of ten), written
// exactly, with no trailing zeros: 14268000 in ms is "14.268".
std::string DecimalText(Nanos t, Nanos unit) {
  std::string text = std::to_string(t / unit);
  // Adding the unit keeps the leading zeros of the fraction. For 5000 ns in ms, 5000 + 1000000
  // gives "1005000"; without its first digit that is "005000", and the trimming leaves "005", so
  // the result is "0.005". The time must not be negative.
  std::string fraction = std::to_string(t % unit + unit).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  return text;
}

// Adds a * b to *sum; false when the clock could not hold the result.
bool AddProduct(Nanos& sum, Nanos a, Nanos b) {
  // The limit is divided, not the product formed, so the test itself cannot overflow; a zero a is
  // let past to avoid dividing by it. It relies on non-negative arguments, and a refusal leaves
  // sum untouched.
  if (a != 0 && b > (kLatestNanos - sum) / a) return false;
  sum += a * b;
  return true;
}

// "61.5" counted in units of `unit` nanoseconds (a power of ten), exactly:
// digits, then perhaps a point and more digits, none finer than a nanosecond.
std::optional<Nanos> DecimalCount(std::string_view text, Nanos unit, std::string* why) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // The case without a point needs its own branch: npos + 1 wraps to 0, and the whole text would
  // be taken for the fraction.
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto allDigits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), IsDigit); };
  // all_of is true for an empty view, so missing digits are tested separately: ".5" and "5." are
  // both refused. A sign is no digit either, which keeps the count from going negative.
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    if (why) *why = std::string(kRunPointForms);
    return std::nullopt;
  }
  Nanos sum = 0;
  for (const char c : whole) {
    // The same as asking whether sum * 10 plus the digit exceeds the limit, rearranged so that
    // nothing overflows.
    if (sum > (kLatestNanos - (c - '0')) / 10) {
      if (why) *why = "lies beyond the reach of the machine's clock";
      return std::nullopt;
    }
    sum = sum * 10 + (c - '0');
  }
  Nanos total = 0;
  if (!AddProduct(total, sum, unit)) {
    if (why) *why = "lies beyond the reach of the machine's clock";
    return std::nullopt;
  }
  // The value of one digit's place, a tenth of the last at each step. "61.5" in seconds starts
  // with 61000000000, the place falls to 100000000, and the 5 adds 500000000.
  Nanos place = unit;
  for (const char c : fraction) {
    place /= 10;
    // The places have run out below one nanosecond. Further zeros change nothing and pass; another
    // digit would be lost, so it is refused. In ms the seventh decimal is the first to land here.
    if (place == 0) {
      if (c == '0') continue;
      if (why) *why = "is finer than the machine's clock, which counts whole nanoseconds";
      return std::nullopt;
    }
    if (!AddProduct(total, c - '0', place)) {
      if (why) *why = "lies beyond the reach of the machine's clock";
      return std::nullopt;
    }
  }
  return total;
}

// A time with its unit: "61.5s", "61500ms", "1:01.5".
std::optional<Nanos> TimeWithUnit(std::string_view text, std::string* why) {
  // Must be tried before the bare "s", which "61500ms" also ends with; that branch would be left
  // with "61500m" and refuse it.
  if (text.ends_with("ms")) return DecimalCount(text.substr(0, text.size() - 2), machine::kNanosPerMilli, why);
  if (text.ends_with('s')) return DecimalCount(text.substr(0, text.size() - 1), machine::kNanosPerSecond, why);
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (why) *why = "a time needs its unit (61.5s, 61500ms or 1:01.5); a whole number is a step's number";
    return std::nullopt;
  }
  const std::string_view minutes = text.substr(0, colon);
  const std::string_view seconds = text.substr(colon + 1);
  // Exactly two digits must follow the colon, then nothing or a point: "1:5" and "1:015" are
  // refused here. "1:01." passes this test and is refused by DecimalCount for its empty fraction.
  // The minutes have no upper limit of their own, so "90:00" is a time.
  if (minutes.empty() || !std::all_of(minutes.begin(), minutes.end(), IsDigit) || seconds.size() < 2 ||
      !IsDigit(seconds[0]) || !IsDigit(seconds[1]) || (seconds.size() > 2 && seconds[2] != '.')) {
    if (why) *why = "a time in minutes and seconds is written M:SS or M:SS.FFF (1:01.5)";
    return std::nullopt;
  }
  // The first digit is enough to tell, since both are known to be digits: 60 to 99 are those that
  // start with 6 or more.
  if (seconds[0] >= '6') {
    if (why) *why = "a time in minutes and seconds has at most 59 seconds after the colon";
    return std::nullopt;
  }
  // This unit is not a power of ten, which DecimalCount needs only for a fraction; the minutes are
  // digits alone by now. "1:01.5" gives 60000000000 here and 61500000000 in the sum.
  const auto m = DecimalCount(minutes, 60 * machine::kNanosPerSecond, why);
  const auto s = DecimalCount(seconds, machine::kNanosPerSecond, why);
  if (!m || !s) return std::nullopt;
  if (*m > kLatestNanos - *s) {
    if (why) *why = "lies beyond the reach of the machine's clock";
    return std::nullopt;
  }
  return *m + *s;
}

// The number of the k-th step called `name` (any case); 0 if there is none,
// with how many there are in *count.
int NthStepCalled(std::string_view name, int k, int* count) {
  const auto steps = DemoSteps();
  int seen = 0;
  int found = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!SameLetters(name, steps[i].name)) continue;
    ++seen;
    // The loop goes on after the match so that the count covers all steps of the name; StepByName
    // needs it to say how many there are. Steps are numbered from 1, the span from 0.
    if (seen == k) found = static_cast<int>(i) + 1;
  }
  *count = seen;
  return found;
}

// Which of the steps of its name step `number` is (1 for the first).
int OccurrenceOfStep(int number, int* count) {
  const auto steps = DemoSteps();
  int seen = 0;
  int occurrence = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // The number indexes the steps directly, so it must lie between 1 and the step count;
    // RunPointText checks this before calling.
    if (std::string_view(steps[i].name) != steps[number - 1].name) continue;
    ++seen;
    if (static_cast<int>(i) + 1 == number) occurrence = seen;
  }
  *count = seen;
  return occurrence;
}

std::optional<RunPoint> StepByName(std::string_view text, std::string* why) {
  const auto fail = [why](std::string reason) -> std::optional<RunPoint> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  std::string_view name = text;
  int k = 1;
  // The last colon separates the name from K; without one, the first step of that name is meant.
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    name = text.substr(0, colon);
    const auto n = WholeNumber<int>(text.substr(colon + 1));
    if (!n || *n < 1) return fail("NAME:K counts the steps of that name from 1 (SetGraphMode:2)");
    k = *n;
  }
  int count = 0;
  const int number = NthStepCalled(name, k, &count);
  // Two different failures: a count of zero means that the name is unknown, while a number of zero
  // with a count above it means that K is larger than the number of such steps.
  if (count == 0) return fail("no step called \"" + std::string(name) + "\"");
  if (number == 0)
    return fail(count == 1 ? "there is one step called " + std::string(name)
                           : "there are " + std::to_string(count) + " steps called " + std::string(name));
  return StepPoint(number);
}

// The rows' own readers.
std::optional<std::string> ReadSeed(std::string_view value, Options& o) {
  // Like the readers below, this changes Options only once the value has passed, so a refused
  // value leaves the earlier one in force. A negative number is accepted here.
  const auto n = WholeNumber<long long>(value);
  if (!n) return "wants a whole number of seconds";
  o.seed = *n;
  return std::nullopt;
}

std::optional<std::string> ReadShot(std::string_view value, Options& o) {
  std::string why;
  const auto shot = ReadScreenshot(value, &why);
  if (!shot) return why;
  // Appends, so repeating the option adds a screenshot; the other readers overwrite, and the last
  // value counts.
  o.outputs.screenshots.push_back(*shot);
  return std::nullopt;
}

// The field is a template argument because a row holds a plain function pointer, which has no room
// for it; each path option gets its own instance.
template <std::string host::OutputRequest::*Path>
std::optional<std::string> ReadPath(std::string_view value, Options& o) {
  if (value.empty()) return "wants a file name";
  o.outputs.*Path = std::string(value);
  return std::nullopt;
}

std::optional<std::string> ReadSpeed(std::string_view value, Options& o) {
  const auto x = RealNumber(value);
  if (!x || *x < kSlowest || *x > kFastest) return "wants a number from 0.01 to 1000";
  o.speed = *x;
  return std::nullopt;
}

// As with ReadPath, the field is fixed at compile time, so --from and --to share one reader.
template <RunPoint Options::*Point>
std::optional<std::string> ReadPoint(std::string_view value, Options& o) {
  std::string why;
  const auto point = ReadRunPoint(value, &why);
  if (!point) return why;
  o.*Point = *point;
  return std::nullopt;
}

std::optional<std::string> ReadScale(std::string_view value, Options& o) {
  const auto n = WholeNumber<int>(value);
  if (!n || *n < 1 || *n > kLargestScale) return "wants a whole number from 1 to 8";
  o.scale = *n;
  return std::nullopt;
}

std::optional<std::string> ReadCore(std::string_view value, Options& o) {
  // Compared exactly: "Nuked" is refused, though step names and switch words are taken in any
  // case.
  if (value == "nuked")
    o.oplCore = machine::OplChip::Core::Nuked;
  else if (value == "mame")
    o.oplCore = machine::OplChip::Core::Mame;
  else
    return "wants nuked or mame";
  return std::nullopt;
}

// A switch: a flag on the command line, yes or no in a page's address.
constexpr OptionRow Switch(std::string_view commandLine, std::string_view page, std::string_view help,
                           void (*set)(Options&, bool), bool flagMeans = true) {
  OptionRow row;
  row.commandLine = commandLine;
  row.page = page;
  row.help = help;
  row.setSwitch = set;
  // What the bare flag sets. For --no-sound it is false, so the flag turns sound off, while
  // "sound=yes" in a page goes through GiveValue, which ignores this field and sets sound to true.
  row.flagMeans = flagMeans;
  return row;
}

// An option with a value.
constexpr OptionRow Valued(std::string_view commandLine, std::string_view page, std::string_view valueName,
                           std::string_view help, std::optional<std::string> (*read)(std::string_view, Options&)) {
  OptionRow row;
  row.commandLine = commandLine;
  row.page = page;
  row.valueName = valueName;
  row.help = help;
  row.readValue = read;
  return row;
}

// An empty spelling keeps a row out of that place: --headless has no page name, and autostart no
// flag. ParseCommandLine registers the options in this order. The --from and --to rows must stay,
// because CheckTogether looks them up and uses the result without a test.
const OptionRow kRows[] = {
    Switch("--headless", "", "Run with no window and no audio device, as fast as possible",
           [](Options& o, bool on) { o.headless = on; }),
    Valued("--seed", "seed", "N", "Fix the machine's time of day (seconds after midnight) so runs repeat exactly",
           ReadSeed),
    Valued("--screenshot-at", "", "MS:FILE.png", "Save the frame on display at virtual time MS as a PNG (repeatable)",
           ReadShot),
    Valued("--trace", "", "FILE", "Write platform events as JSON Lines", ReadPath<&host::OutputRequest::tracePath>),
    Valued("--speed", "", "X", "Scale the machine's drawing speed (waits stay exact)", ReadSpeed),
    Valued("--from", "from", "STEP|TIME", "Start showing at this step or moment; what comes before runs unseen",
           ReadPoint<&Options::from>),
    Valued("--to", "to", "STEP|TIME", "End the run right after this step, or at this moment", ReadPoint<&Options::to>),
    Valued("--scale", "", "N", "Window size as a whole multiple of 640x480 (1 to 8)", ReadScale),
    Switch("--fullscreen", "", "Start in fullscreen (Alt+Enter or F11 toggles)",
           [](Options& o, bool on) { o.fullscreen = on; }),
    Switch("--integer-scale", "integer", "Scale the picture by whole multiples only",
           [](Options& o, bool on) { o.integerScale = on; }),
    Switch(
        "--no-sound", "sound", "Play in silence (timing unchanged)", [](Options& o, bool on) { o.sound = on; }, false),
    Valued("--opl-core", "core", "nuked|mame", "FM chip emulator: nuked (accurate) or mame (faster)", ReadCore),
    Valued("--wav", "", "FILE", "Write the sound as 16-bit PCM WAV", ReadPath<&host::OutputRequest::wavPath>),
    Valued("--opl-capture", "", "FILE", "Write the FM register writes (.dro or .vgm)",
           ReadPath<&host::OutputRequest::oplCapturePath>),
    Valued("--record", "", "FILE", "Record picture and sound to a video file (.mp4 or .mkv) through ffmpeg",
           ReadPath<&host::OutputRequest::recordPath>),
    Switch("--quiet", "", "No progress output while a headless run renders", [](Options& o, bool on) { o.quiet = on; }),
    Switch("", "autostart", "Start at once, without the start button", [](Options& o, bool on) { o.autostart = on; }),
};

// The option with its value, as the spelling writes it: --seed 7x, seed=7x.
std::string Written(const OptionRow& row, Spelling spelling, std::string_view value) {
  std::string text(row.name(spelling));
  if (spelling == Spelling::Page) {
    text += '=';
    text += value;
    return text;
  }
  // Quotes make an empty value visible and hold one with blanks together, as in --wav "my
  // song.wav". They serve the message only; quotes inside the value are not escaped.
  const bool quote = value.empty() || value.find_first_of(" \t") != std::string_view::npos;
  text += ' ';
  if (quote) text += '"';
  text += value;
  if (quote) text += '"';
  return text;
}

}  // namespace

// The rows are static, so the span and pointers to its rows hold for the whole run;
// ParseCommandLine keeps such pointers in its map.
std::span<const OptionRow> OptionTable() { return kRows; }

const OptionRow* FindOption(std::string_view name, Spelling spelling) {
  // Without this an empty name would match the first row that lacks the given spelling, such as
  // autostart on the command line.
  if (name.empty()) return nullptr;
  for (const OptionRow& row : kRows)
    if (row.name(spelling) == name) return &row;
  return nullptr;
}

// Takes the words in any case. An empty text matches none of them and yields nothing, so GiveValue
// refuses "sound=" instead of assuming a yes.
std::optional<bool> ReadSwitchValue(std::string_view text) {
  for (const std::string_view yes : {"1", "yes", "true", "on"})
    if (SameLetters(text, yes)) return true;
  for (const std::string_view no : {"0", "no", "false", "off"})
    if (SameLetters(text, no)) return false;
  return std::nullopt;
}

void GiveFlag(const OptionRow& row, Options& options) {
  // A row without a setter is passed over silently.
  if (row.setSwitch) row.setSwitch(options, row.flagMeans);
}

std::optional<std::string> GiveValue(const OptionRow& row, std::string_view value, Spelling spelling,
                                     Options& options) {
  std::optional<std::string> reason;
  if (row.isSwitch()) {
    const auto on = ReadSwitchValue(value);
    if (on)
      row.setSwitch(options, *on);
    else
      reason = "wants yes or no (1 or 0, true or false, on or off)";
  } else if (row.readValue) {
    reason = row.readValue(value, options);
  }
  if (!reason) return std::nullopt;
  // The whole message is made printable, not just the reason, since the value is repeated in it
  // and may hold control characters.
  return Printable(Written(row, spelling, value) + ": " + *reason);
}

std::vector<std::string> CheckTogether(const Options& options, Spelling spelling) {
  std::vector<std::string> problems;
  const RunPoint& from = options.from;
  const RunPoint& to = options.to;
  // The row is looked up by its command-line name whatever the spelling asked for; Written then
  // picks the name to show. A point that was not given comes out as "0", but the conditions below
  // keep that text out of the messages.
  const std::string fromText = Written(*FindOption("--from", Spelling::CommandLine), spelling, RunPointText(from));
  const std::string toText = Written(*FindOption("--to", Spelling::CommandLine), spelling, RunPointText(to));
  constexpr std::string_view kEmpty = ": the run would end before it starts";
  // A step's start is known only roughly before the run gets there, so a
  // step is weighed only against a step, a time against a time.
  if (from.step > 0 && to.step > 0 && !from.isTime() && !to.isTime() && from.step > to.step)
    problems.push_back(fromText + " comes after " + toText + std::string(kEmpty));
  // Equal times are refused because the run would have no length; equal steps are not, since a run
  // from a step to the same step shows that one step.
  if (from.isTime() && to.isTime() && *from.time >= *to.time)
    problems.push_back(fromText + (*from.time == *to.time ? " is the moment of " : " comes after ") + toText +
                       std::string(kEmpty));
  // With no start given, the run begins at zero, so an end at 0s leaves nothing. A step as the
  // start is not weighed against the time.
  if (!from.isTime() && from.step == 0 && to.isTime() && *to.time == 0)
    problems.push_back(toText + std::string(kEmpty));
  return problems;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters.
    // As unsigned values they pass unchanged, which keeps UTF-8 text whole.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out.push_back(c);
      continue;
    }
    constexpr char kHex[] = "0123456789abcdef";
    // Two hex digits, high half first: a line feed, 10, becomes \x0a. A backslash already in the
    // text is not escaped.
    out += "\\x";
    out.push_back(kHex[u >> 4]);
    out.push_back(kHex[u & 0xF]);
  }
  return out;
}

std::optional<RunPoint> ReadRunPoint(std::string_view text, std::string* why) {
  const auto fail = [why](std::string reason) -> std::optional<RunPoint> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (text.empty()) return fail(std::string(kRunPointForms));
  // The first character decides: whatever does not start with a digit is taken for a name, so "-3"
  // and ".5s" end as unknown steps and not as bad numbers.
  if (!IsDigit(text.front())) return StepByName(text, why);
  if (std::all_of(text.begin(), text.end(), IsDigit)) {
    // Digits too many for an int give no number and end in the same refusal as a step out of
    // range.
    const auto n = WholeNumber<int>(text);
    const int count = DemoStepCount();
    if (!n || *n < 1 || *n > count)
      return fail("there is no step " + std::string(text) + ": the steps are numbered 1 to " + std::to_string(count));
    return StepPoint(*n);
  }
  // Here the text starts with a digit but holds something else too. "61.5" is refused for its
  // missing unit and not rounded to a step.
  const auto t = TimeWithUnit(text, why);
  if (!t) return std::nullopt;
  return TimePoint(*t);
}

std::string RunPointText(const RunPoint& point) {
  if (point.isTime()) {
    // Written in seconds without loss: 61500000000 becomes "61.5s", which ReadRunPoint turns back
    // into the same count.
    std::string text = DecimalText(*point.time, machine::kNanosPerSecond);
    text += 's';
    return text;
  }
  // CheckTogether asks for the text of points that were never given, whose step is 0; this keeps
  // such numbers from being used as an index.
  if (point.step < 1 || point.step > DemoStepCount()) return std::to_string(point.step);
  int count = 0;
  const int occurrence = OccurrenceOfStep(point.step, &count);
  std::string text = DemoStepName(point.step);
  // The first of its name needs no suffix, because StepByName takes a bare name as K = 1.
  if (occurrence > 1) {
    text += ':';
    text += std::to_string(occurrence);
  }
  return text;
}

std::optional<host::Screenshot> ReadScreenshot(std::string_view text, std::string* why) {
  const auto fail = [why](std::string reason) -> std::optional<host::Screenshot> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // The first colon ends the time, so the file name may contain more of them.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size())
    return fail("wants MS:FILE.png, a time in milliseconds and a file name");
  const auto ms = RealNumber(text.substr(0, colon));
  if (!ms || *ms < 0 || *ms > kLatestShotMs)
    return fail("the time must be a number of milliseconds, at least 0 and at most 9.2e12");
  // The fraction below a nanosecond is cut off. The limit above keeps the product at 9.2e18 at
  // most, under the 9.22e18 that Nanos holds; converting a larger double would be undefined.
  const auto at = static_cast<Nanos>(*ms * static_cast<double>(machine::kNanosPerMilli));
  const Nanos firstRefresh = machine::Machine::FirstRefreshTime();
  if (at < firstRefresh)
    return fail("the first refresh comes at " + DecimalText(firstRefresh, machine::kNanosPerMilli) +
                " ms: nothing is on display before it");
  return host::Screenshot{at, std::string(text.substr(colon + 1))};
}

std::string RunPointHelp() {
  std::string help =
      "--from and --to take a step by its number (the first is 1), by its name, or as\n"
      "NAME:K for the K-th step of a name that comes more than once; or a moment of\n"
      "virtual time with its unit: 61.5s, 61500ms or 1:01.5 (minutes and seconds).\n"
      "The steps:\n";
  const int count = DemoStepCount();
  constexpr int kColumns = 3;
  // Rounds up so that a last, partly filled row is counted: 10 steps in 3 columns need 4 rows.
  const int rows = (count + kColumns - 1) / kColumns;
  std::size_t width = 0;
  std::vector<std::string> entries;
  for (int n = 1; n <= count; ++n) {
    std::string number = std::to_string(n);
    // Right-aligns numbers to three places. The min keeps the unsigned subtraction from wrapping
    // should a number ever have four digits.
    entries.push_back(std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + " " +
                      RunPointText(StepPoint(n)));
    width = std::max(width, entries.back().size());
  }
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < kColumns; ++c) {
      // The list runs down the columns: with 10 steps and 4 rows, the second row holds entries 1,
      // 5 and 9, counted from 0. In the third row the next index would be 10, and the row ends
      // early.
      const int i = c * rows + r;
      if (i >= count) break;
      // Pads the entry to the left, which lies one column, so rows places, back in the list. As
      // this happens only when another entry follows, no line ends in blanks; and a line that is
      // not empty means that i is at least rows.
      if (!line.empty()) line += std::string(width + 2 - entries[static_cast<std::size_t>(i - rows)].size(), ' ');
      line += entries[static_cast<std::size_t>(i)];
    }
    help += line + "\n";
  }
  return help;
}

}  // namespace amber::session
