// The Debian package (cpack -G DEB): its programs stripped, the picture
// viewer among them, and a copyright file where Debian keeps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/media_probe.h"
#include "support/private_display.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

TEST(DebianPackage, ShipsStrippedProgramsAndItsCopyright) {
  // A machine lacking one of these tools skips the test instead of failing it; GTEST_SKIP returns
  // from the body, so nothing below runs there.
  for (const char* tool : {"cpack", "dpkg-deb", "readelf"})
    if (!testing::ProgramOnPath(tool)) GTEST_SKIP() << tool << " is not on the PATH";
  testing::ScratchDir dir("debian-package");
  const testing::ToolRun made = testing::RunTool({"cpack", "--config", std::string(AMBER_BINARY_DIR) + "/CPackConfig.cmake",
                                                  "-G", "DEB", "-B", dir.path().string()});
  ASSERT_EQ(made.status, 0) << made.output;
  fs::path package;
  // The package's file name is not known here, so the extension picks it out. Only the top level
  // of the scratch directory is searched, and with no match the path stays empty and the assertion
  // prints cpack's output.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".deb") package = entry.path();
  ASSERT_FALSE(package.empty()) << made.output;

  const testing::ToolRun listed = testing::RunTool({"dpkg-deb", "-c", package.string()});
  ASSERT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("./usr/share/doc/amber-horizon/copyright"), std::string::npos) << listed.output;

  // Unpacking with -x installs nothing, so the machine's own files stay as they were.
  const fs::path tree = dir.path() / "tree";
  ASSERT_EQ(testing::RunTool({"dpkg-deb", "-x", package.string(), tree.string()}).status, 0);
  const testing::ToolRun copyright = testing::RunTool({"head", "-n", "1", (tree / "usr/share/doc/amber-horizon/copyright").string()});
  EXPECT_EQ(copyright.output, "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n");
  // orbix.dat has the name of a data file but must pass the same checks as the main program.
  for (const char* program : {"usr/libexec/amber-horizon/amber-horizon", "usr/libexec/amber-horizon/orbix.dat"}) {
    SCOPED_TRACE(program);
    const testing::ToolRun sections = testing::RunTool({"readelf", "-S", "-W", (tree / program).string()});
    ASSERT_EQ(sections.status, 0) << sections.output;
    // Finding .text first shows that readelf listed real sections; without it, a file with no
    // sections would pass the .symtab check too.
    EXPECT_NE(sections.output.find(".text"), std::string::npos) << "an ELF program";
    EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << "not stripped";
  }
}

}  // namespace
}  // namespace amber
