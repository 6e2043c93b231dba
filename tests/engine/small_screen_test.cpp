// The real program on an 800 x 600 screen of its own: whatever size and place the session
// remembers, the window comes up inside the screen, so the close-tab button at the right of the
// top bar and the title bar's close are on it.
#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"

namespace {

using testsupport::ProgramRun;
using testsupport::WaitUntil;

TEST(SmallScreen, TheWindowFitsAnEightHundredBySixHundredScreenWhateverTheSessionSays) {
  testsupport::OwnDisplay display("800x600x24");
  ASSERT_FALSE(display.Name().empty()) << "no virtual X server";
  const std::string dot = "\xC2\xB7";
  for (const std::string geometry : {"", "-679,-112,755,144", "0,0,32767,32767", "700,500,755,480"}) {
    SCOPED_TRACE(geometry);
    utiltest::TempDir dir;
    const std::string page = dir / "small.html";
    utiltest::WriteBytes(page, "<title>Small</title><p>small screen</p>");
    if (!geometry.empty()) {
      utiltest::WriteBytes(dir / "kxbrowser.url", "file://" + page + dot + geometry + "\r\nfile://" +
                                                      page + dot + "Small" + dot + "0");
    }
    ProgramRun browser(dir.path(), {"file://" + page}, {"DISPLAY=" + display.Name()});
    testsupport::ScreenBounds bounds;
    ASSERT_TRUE(WaitUntil(
        [&] {
          bounds = testsupport::TopLevelWindowBounds("KX Browser - Small", display.Name().c_str());
          return bounds.width > 0;
        },
        60000));
    EXPECT_GE(bounds.left, 0);
    EXPECT_GE(bounds.top, 0);
    EXPECT_LE(bounds.left + bounds.width, 800) << bounds.left << "+" << bounds.width;
    EXPECT_LE(bounds.top + bounds.height, 600) << bounds.top << "+" << bounds.height;
    EXPECT_GE(bounds.width, 400);
  }
}

}  // namespace
