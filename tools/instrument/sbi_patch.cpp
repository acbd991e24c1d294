/*
 * Turns the text of an instrument description into an InstrumentPatch and packs such a patch into
 * the 52 bytes of an SBI file. Parsing goes line by line and remembers the current section, which
 * decides the fields a line may set. Ranges are checked only while parsing: the packing helpers
 * shift and combine the numbers without masking them. A patch filled in by other means must
 * therefore keep to the same limits, or one field spills into its neighbour's bits.
 */
#include "sbi_patch.h"

#include <map>
#include <sstream>
#include <stdexcept>

namespace amber::tools {

namespace {

// Carriage returns count as blanks, so a file with CRLF line ends parses like one with plain
// newlines.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

struct Field {
  int OperatorPatch::*member;
  int max;
};

// Ties each field name to the member it sets and its largest value. These limits are the widths of
// the packed bit fields: 15 fills four bits, 63 six and 3 two. Raising one without changing the
// packing would corrupt the byte it shares.
const std::map<std::string, Field>& OperatorFields() {
  static const std::map<std::string, Field> fields = {
      {"tremolo", {&OperatorPatch::tremolo, 1}},
      {"vibrato", {&OperatorPatch::vibrato, 1}},
      {"sustain", {&OperatorPatch::sustain, 1}},
      {"key_scale_rate", {&OperatorPatch::keyScaleRate, 1}},
      {"multiplier", {&OperatorPatch::multiplier, 15}},
      {"key_scale_level", {&OperatorPatch::keyScaleLevel, 3}},
      {"output_level", {&OperatorPatch::outputLevel, 63}},
      {"attack", {&OperatorPatch::attack, 15}},
      {"decay", {&OperatorPatch::decay, 15}},
      {"sustain_level", {&OperatorPatch::sustainLevel, 15}},
      {"release", {&OperatorPatch::release, 15}},
      {"waveform", {&OperatorPatch::waveform, 3}},
  };
  return fields;
}

int ParseNumber(const std::string& value, int max, const std::string& where) {
  std::size_t used = 0;
  // Stays at -1 when stoi throws. This is what rejects an empty value, for which used and the size
  // are both 0 and would otherwise agree.
  int n = -1;
  try {
    // Base 0 lets the prefix choose the notation: 0x1F is 31, and 010 is octal, so 8. Text after
    // the digits leaves used short of the size and is refused below.
    n = std::stoi(value, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || n < 0 || n > max)
    throw std::runtime_error(where + ": expected a number 0.." + std::to_string(max) + ", got '" + value + "'");
  return n;
}

std::uint8_t Bit(int on, int shift) { return static_cast<std::uint8_t>(on << shift); }

// Four flags fill the high bits and the multiplier the low four. With tremolo and sustain on and a
// multiplier of 2 this gives 0x80 | 0x20 | 0x02 = 0xA2.
std::uint8_t Character(const OperatorPatch& op) {
  return static_cast<std::uint8_t>(Bit(op.tremolo, 7) | Bit(op.vibrato, 6) | Bit(op.sustain, 5) |
                                   Bit(op.keyScaleRate, 4) | op.multiplier);
}
// A key scale level of 2 with an output level of 10 gives 128 + 10 = 0x8A.
std::uint8_t Level(const OperatorPatch& op) { return static_cast<std::uint8_t>(op.keyScaleLevel << 6 | op.outputLevel); }
std::uint8_t AttackDecay(const OperatorPatch& op) { return static_cast<std::uint8_t>(op.attack << 4 | op.decay); }
std::uint8_t SustainRelease(const OperatorPatch& op) {
  return static_cast<std::uint8_t>(op.sustainLevel << 4 | op.release);
}

}  // namespace

InstrumentPatch ParsePatch(const std::string& text) {
  InstrumentPatch patch;
  std::istringstream in(text);
  std::string line;
  std::string section;
  int lineNo = 0;
  bool named = false;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = "line " + std::to_string(lineNo);
    // Comments are cut before quotes are looked at, so a name cannot contain '#'.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // A lone '[' fails here too, which guarantees the two characters that the substr below takes
      // off.
      if (line.back() != ']') throw std::runtime_error(where + ": unclosed section header");
      section = Trim(line.substr(1, line.size() - 2));
      if (section != "modulator" && section != "carrier" && section != "channel")
        throw std::runtime_error(where + ": unknown section [" + section + "]");
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw std::runtime_error(where + ": expected 'field = value'");
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (section.empty()) {
      if (key != "name") throw std::runtime_error(where + ": unknown field '" + key + "'");
      // The size test stops a single quote character from serving as both the opening and the
      // closing one.
      if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        throw std::runtime_error(where + ": the name must be in double quotes");
      patch.name = value.substr(1, value.size() - 2);
      // Leaves at least one zero byte at the end of the 32-byte name field.
      if (patch.name.size() > 31) throw std::runtime_error(where + ": the name is longer than 31 characters");
      named = true;
    } else if (section == "channel") {
      if (key == "feedback")
        patch.feedback = ParseNumber(value, 7, where);
      else if (key == "connection" && (value == "fm" || value == "additive"))
        patch.additive = value == "additive";
      else
        throw std::runtime_error(where + ": unknown channel field or value '" + line + "'");
    } else {
      const auto field = OperatorFields().find(key);
      if (field == OperatorFields().end()) throw std::runtime_error(where + ": unknown operator field '" + key + "'");
      // Fields may come in any order and sections may be reopened; a repeated field keeps its last
      // value, and one never given keeps the default 0.
      OperatorPatch& op = section == "modulator" ? patch.modulator : patch.carrier;
      op.*(field->second.member) = ParseNumber(value, field->second.max, where);
    }
  }
  // An empty name in quotes is accepted; only a missing name line fails.
  if (!named) throw std::runtime_error("the description gives no name");
  return patch;
}

std::array<std::uint8_t, kSbiSize> EncodeSbi(const InstrumentPatch& patch) {
  std::array<std::uint8_t, kSbiSize> sbi{};
  sbi[0] = 'S';
  sbi[1] = 'B';
  sbi[2] = 'I';
  sbi[3] = 0x1A;
  // The bound is repeated because a patch need not come from ParsePatch. The array starts zeroed,
  // so the rest of the field is padding.
  for (std::size_t i = 0; i < patch.name.size() && i < 31; ++i) sbi[4 + i] = static_cast<std::uint8_t>(patch.name[i]);
  const OperatorPatch& m = patch.modulator;
  const OperatorPatch& c = patch.carrier;
  // Modulator and carrier alternate, and the shared channel byte comes last: feedback 5 with
  // additive on is 5 << 1 | 1 = 11.
  const std::uint8_t registers[11] = {
      Character(m),      Character(c),      Level(m),
      Level(c),          AttackDecay(m),    AttackDecay(c),
      SustainRelease(m), SustainRelease(c), static_cast<std::uint8_t>(m.waveform),
      static_cast<std::uint8_t>(c.waveform),
      static_cast<std::uint8_t>(patch.feedback << 1 | (patch.additive ? 1 : 0)),
  };
  // Offset 36 is the 4 signature bytes plus the 32 of the name.
  for (std::size_t i = 0; i < 11; ++i) sbi[36 + i] = registers[i];
  return sbi;  // bytes 47..51 reserved, zero
}

}  // namespace amber::tools
