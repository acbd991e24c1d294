#pragma once
// Reads a trace written with --trace: one JSON object per line, with flat
// fields of numbers, strings and booleans (all the trace ever writes).
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace amber::testing {

struct TraceLine {
  std::map<std::string, std::string> fields;  // strings unquoted and unescaped
  std::string operator[](const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
  double number(const std::string& name) const { return std::stod((*this)[name]); }
};

inline std::vector<TraceLine> ReadTraceFile(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    TraceLine line;
    std::size_t i = 1;  // after '{'
    while (i < text.size() && text[i] == '"') {
      const std::size_t keyEnd = text.find('"', i + 1);
      const std::string key = text.substr(i + 1, keyEnd - i - 1);
      i = keyEnd + 2;  // past '":'
      std::string value;
      if (text[i] == '"') {
        for (++i; text[i] != '"'; ++i) {
          if (text[i] == '\\') {
            ++i;
            if (text[i] == 'n') value.push_back('\n');
            else if (text[i] == 'u') {
              value.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16)));
              i += 4;
            } else value.push_back(text[i]);
          } else {
            value.push_back(text[i]);
          }
        }
        ++i;
      } else {
        while (text[i] != ',' && text[i] != '}') value.push_back(text[i++]);
      }
      line.fields[key] = value;
      if (text[i] == ',') ++i;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace amber::testing
