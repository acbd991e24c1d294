/*
 * Parses Hershey stroke records into glyphs. ReadHersheyFont loads the whole file into a
 * RecordReader, whose single cursor moves forward through number, pair count and pairs, so the
 * reads must happen in that order. A malformed field ends the run with a std::runtime_error naming
 * the path and offset; no partial list is returned.
 */
#include "hershey_font.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace amber::fontgen {
namespace {

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

class RecordReader {
 public:
  RecordReader(std::string text, const std::filesystem::path& path)
      : text_(std::move(text)), path_(path) {}

  bool atEnd() {
    while (pos_ < text_.size() && IsLineBreak(text_[pos_])) ++pos_;
    return pos_ >= text_.size();
  }

  // The next n characters of the record, continuing over line breaks.
  std::string take(std::size_t n) {
    std::string out;
    // Line breaks are consumed but not counted towards n, so a field may straddle a wrapped line
    // and still come back n characters long.
    while (out.size() < n) {
      if (pos_ >= text_.size()) fail("record ends early");
      char c = text_[pos_++];
      if (!IsLineBreak(c)) out.push_back(c);
    }
    return out;
  }

  // A record ends where its physical line does.
  void expectRecordEnd() {
    if (pos_ < text_.size() && !IsLineBreak(text_[pos_])) fail("record longer than its count");
  }

  int takeNumber(std::size_t width) {
    std::string field = take(width);
    std::size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(field, &used);
    } catch (const std::exception&) {
      fail("bad number field '" + field + "'");
    }
    // stoi skips leading blanks and stops at the first non-digit, so the rest must be checked: "12
    // " passes, "12a" fails.
    if (field.find_first_not_of(' ', used) != std::string::npos) fail("bad number '" + field + "'");
    return value;
  }

  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(path_.string() + ": " + why + " near offset " +
                             std::to_string(pos_));
  }

 private:
  std::string text_;
  std::filesystem::path path_;
  std::size_t pos_ = 0;
};

// 'R' is the origin: 'M' gives -5 and 'W' gives 5.
int Coordinate(char c) { return c - 'R'; }

}  // namespace

std::vector<HersheyGlyph> ReadHersheyFont(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  RecordReader reader(std::string(std::istreambuf_iterator<char>(in), {}), path);

  std::vector<HersheyGlyph> glyphs;
  while (!reader.atEnd()) {
    HersheyGlyph glyph;
    glyph.number = reader.takeNumber(5);
    int pairs = reader.takeNumber(3);
    // The bounds are read from data[0] and data[1] unconditionally, so at least one pair must
    // exist. A count of exactly 1 is valid and yields a glyph with bounds but no points.
    if (pairs < 1) reader.fail("record without bounds");
    std::string data = reader.take(static_cast<std::size_t>(pairs) * 2);
    reader.expectRecordEnd();
    glyph.left = Coordinate(data[0]);
    glyph.right = Coordinate(data[1]);
    bool penDown = false;
    for (std::size_t i = 2; i < data.size(); i += 2) {
      if (data[i] == ' ' && data[i + 1] == 'R') {
        penDown = false;
        continue;
      }
      glyph.points.push_back({Coordinate(data[i]), Coordinate(data[i + 1]), penDown});
      penDown = true;
    }
    glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

}  // namespace amber::fontgen
