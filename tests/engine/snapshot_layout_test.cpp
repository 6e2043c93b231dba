// A page held at a snapshot's size is never drawn by the toolkit: its pictures come from the
// engine. Drawn before its web process has started, the page would block the program for up to
// half a second while the engine waits for a first picture that cannot come yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "host/webkit_browser.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

using testsupport::WaitUntil;

TEST(SnapshotLayout, APageHeldForASnapshotIsNeverDrawnByTheToolkitYetItsPictureIsTaken) {
  utiltest::TempDir dir;
  util::SetExecutablePathForTesting(dir / "kxbrowser");
  util::LibraryStartup();
  std::ofstream(dir / "page.html")
      << "<title>Red</title><body style='margin:0;background:#ff0000'></body>";
  const std::string page = "file://" + (dir / "page.html");
  {
    std::unique_ptr<host::BrowserControl> browser = host::MakeWebKitBrowser();
    auto& engine = dynamic_cast<host::WebKitBrowser&>(*browser);
    int draws = 0;
    g_signal_connect(engine.View(), "draw",
                     G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
                       ++*static_cast<int*>(count);
                       return FALSE;
                     }),
                     &draws);
    // As an unattended run does: the size first, before the page's process has started.
    browser->SetLayoutSize(320, 200);
    browser->Navigate(page);
    ASSERT_TRUE(WaitUntil([&] { return browser->LocationURL() == page && !browser->Busy(); }));

    std::vector<std::uint32_t> pixels(320 * 200);
    ASSERT_TRUE(browser->DrawPage(0, 0, 320, 200, pixels.data(), 320 * 4));
    EXPECT_EQ(pixels[100 * 320 + 160] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(draws, 0);
    browser->RestoreLayout();
  }
  util::SetExecutablePathForTesting("");
}

}  // namespace
