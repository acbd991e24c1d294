// A page's address, as anyone may write a link: the query string is read
// through the option table, whatever its bytes. Whatever is taken must be
// what the player can use and what a copied link gives back:
//   - each refusal and note is one non-empty line;
//   - a place taken for --from or --to reads back as itself from the text
//     the page's links are made of (RunPointText), step or moment;
//   - a moment is never negative; a stretch with both ends of one kind never
//     ends before it starts (else both are dropped);
//   - the same is asked of a place and of a screenshot given alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/option_table.h"
#include "session/query_options.h"

namespace {

using amber::session::RunPoint;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "query_options_fuzz: %s\n", what);
    std::abort();
  }
}

bool SamePoint(const RunPoint& a, const RunPoint& b) { return a.step == b.step && a.time == b.time; }

void CheckPoint(const RunPoint& p) {
  if (p.isTime()) {
    Check(*p.time >= 0, "a moment before the start was taken");
  } else if (p.step == 0) {
    return;  // not given
  }
  std::string why;
  const auto again = amber::session::ReadRunPoint(amber::session::RunPointText(p), &why);
  Check(again.has_value(), "a place taken does not read back from its own text");
  Check(SamePoint(*again, p), "a place reads back as another");
}

void CheckLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    Check(!line.empty(), "an empty message");
    Check(line.find('\n') == std::string::npos, "a message of more than one line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const amber::session::QueryOptions read = amber::session::ReadQueryOptions(text);
  CheckLines(read.refusals);
  CheckLines(read.notes);
  const amber::session::Options& o = read.options;
  CheckPoint(o.from);
  CheckPoint(o.to);
  if (o.from.isTime() && o.to.isTime()) Check(*o.from.time < *o.to.time, "a stretch that ends before it starts");
  if (o.from.step > 0 && o.to.step > 0) Check(o.from.step <= o.to.step, "steps that end before they start");

  std::string why;
  if (const auto point = amber::session::ReadRunPoint(text, &why)) {
    CheckPoint(*point);
  } else {
    Check(!why.empty(), "a place refused without a reason");
  }
  why.clear();
  if (const auto shot = amber::session::ReadScreenshot(text, &why)) {
    Check(!shot->path.empty(), "a screenshot with no file name");
  } else {
    Check(!why.empty(), "a screenshot refused without a reason");
  }
  return 0;
}
