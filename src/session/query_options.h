#pragma once
// A page's options, from its address: the command line's, where they make
// sense in a browser, read through the same option table.
//
//   ?seed=N            fix the machine's time of day (seconds after midnight)
//   ?from=STEP|TIME    start showing at this step or moment (61.5s, 1:01.5)
//   ?to=STEP|TIME      end the run right after this step, or at this moment
//   ?core=nuked|mame   the FM chip's emulator
//   ?sound=0           play in silence (timing unchanged)
//   ?integer=1         scale the picture by whole multiples only
//   ?autostart=1       start without the start button
//
// Switches take yes or no, 1 or 0, true or false, on or off.
#include <string>
#include <string_view>
#include <vector>

#include "session/options.h"

namespace amber::session {

struct QueryOptions {
  Options options;
  // Values that cannot be taken, said as the command line says them but
  // with the page's names ("seed=7x: wants a whole number of seconds"); each
  // leaves its option as it was (a stretch that would end before it starts
  // leaves both from and to unset: the whole program).
  std::vector<std::string> refusals;
  // Names that are no option of the page, passed over: sites add their own
  // (utm_source=...) to links they pass on.
  std::vector<std::string> notes;
};

// Reads a query string ("?seed=7&from=61.5s", the leading '?' optional,
// '+' and %XX decoded as a browser encodes them). A name given twice counts
// as given last.
QueryOptions ReadQueryOptions(std::string_view query);

}  // namespace amber::session
