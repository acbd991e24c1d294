// Build-time tool: turns a readable instrument description into an SBI file.
//   make_sbi <description.txt> <output.sbi>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "sbi_patch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sbi <description.txt> <output.sbi>\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error("cannot open " + std::string(argv[1]));
    std::ostringstream text;
    text << in.rdbuf();
    const auto sbi = amber::tools::EncodeSbi(amber::tools::ParsePatch(text.str()));
    // The bytes go to a temporary name first, so a failure before the rename leaves an earlier
    // output file as it was. Parsing and encoding have already succeeded here, and a faulty
    // description creates no file at all.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
      // This block ends the stream's life, which closes the file before the rename below moves it
      // into place.
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(sbi.data()), static_cast<std::streamsize>(sbi.size()));
      if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) throw std::runtime_error("cannot create " + std::string(argv[2]));
  } catch (const std::exception& e) {
    std::cerr << "make_sbi: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
