// A start address that names a file in the current folder opens that file.
#include <gtest/gtest.h>

#include "tools/command_line.h"
#include "unit/util_test_helpers.h"

namespace {

TEST(StartAddress, AFileInTheCurrentFolderBecomesItsAbsolutePath) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "index.html", "<p>here</p>");
  std::filesystem::create_directory(dir / "docs");
  utiltest::WriteBytes(dir / "docs/a.html", "<p>a</p>");
  const struct {
    std::string given, opened;
  } cases[] = {
      {"index.html", dir / "index.html"},
      {"docs/a.html", dir / "docs/a.html"},
      {"./index.html", dir / "index.html"},
      {"docs", "docs"},                          // a folder: left to the address rules
      {"example.com", "example.com"},            // no such file: a site
      {"http://index.html/", "http://index.html/"},
      {"/elsewhere/index.html", "/elsewhere/index.html"},
      {"{index.html;1;1;0;0;a.png;0}", "{index.html;1;1;0;0;a.png;0}"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::AbsoluteStartAddress(c.given, dir.path()), c.opened) << c.given;
  }
}

}  // namespace
