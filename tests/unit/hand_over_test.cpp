// Which addresses a later start may hand over to the running browser.
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

TEST(HandOver, OpensWhatACommandLineNamesButNeverScriptOrInlineDocuments) {
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"", true},  // only brings the window forward
      {"http://example.com/a?b=javascript:x", true},
      {"file:///etc/passwd", true},  // this user's own files, as on a command line
      {"/home/me/page.html", true},
      {"two words", true},
      {"example.com", true},
      {"javascript:alert(1)", false},
      {"  JavaScript:alert(1)", false},
      {"data:text/html,<script>x()</script>", false},
      {"DATA:,x", false},
      {"http://example.com/\nx", false},
      {"tab\there", false},
      {"{http://x;1;1;0;0;/tmp/a.png;0}", false},
      {"[http://x;printer]", false},
  };
  for (const auto& c : cases) {
    const std::string refusal = app::HandOverRefusal(c.address);
    EXPECT_EQ(refusal.empty(), c.opens) << c.address << " -> " << refusal;
    if (!c.opens) {
      EXPECT_NE(refusal.find("Did not open"), std::string::npos) << refusal;
    }
  }
}

}  // namespace
