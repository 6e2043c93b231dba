// The rows of tabs with the real engine: 40 tabs of long, short and missing titles on a
// 1280 x 1024 screen all lie inside the window, none over another; a picture of the window is
// kept in the test's folder for a look.
#include <gdk/gdk.h>

#include <cstdlib>
#include <filesystem>

#include "support/engine_fixture.h"

namespace {

using testsupport::EngineWindowTest;
using testsupport::WaitUntil;

TEST_F(EngineWindowTest, FortyTabsLieInsideTheWindowWithoutOverlapping) {
  constexpr int kTabs = 40;
  const std::string dot = "\xC2\xB7";
  const std::string first = Page("first.html", "First");
  std::string session = first + dot + "0,0,1280,1024";
  for (int n = 1; n <= kTabs; ++n) {
    const std::string page = n == 1 ? first : dir / ("tab" + std::to_string(n) + ".html");
    // Every third title is longer than a caption may be; every seventh page has none.
    const std::string title = n == 1       ? "First"
                              : n % 7 == 0 ? ""
                              : n % 3 == 0 ? "Tab " + std::to_string(n) + " " + std::string(90, 'W')
                                           : "Tab " + std::to_string(n);
    session += "\r\n" + page + dot + title + dot + "0";
  }
  utiltest::WriteBytes(dir / "kxbrowser.url", session);
  app::MainWindow& form = Start({});
  app::TabStrip& strip = form.Ui().Tabs;
  ASSERT_TRUE(WaitUntil([&] {
    return form.TabAt(1).Title() == "First" && strip.TabWidget(kTabs).get_mapped() &&
           strip.TabWidget(kTabs).get_allocated_width() > 1 && !g_main_context_pending(nullptr);
  }));
  EXPECT_EQ(strip.Caption(7), " " + dir / "tab7.html" + " ");

  const int window_width = form.get_allocated_width();
  const int window_height = form.get_allocated_height();
  std::vector<Gdk::Rectangle> tabs;
  for (int n = 1; n <= kTabs; ++n) {
    auto& tab = dynamic_cast<Gtk::Bin&>(strip.TabWidget(n));
    Gtk::Widget& label = *tab.get_child();
    ASSERT_TRUE(label.get_mapped()) << n;
    int x = 0, y = 0;
    label.translate_coordinates(form, 0, 0, x, y);
    const Gdk::Rectangle box(x, y, label.get_allocated_width(), label.get_allocated_height());
    EXPECT_GE(box.get_x(), 0) << n;
    EXPECT_GE(box.get_y(), 0) << n;
    EXPECT_LE(box.get_x() + box.get_width(), window_width) << n;
    EXPECT_LE(box.get_y() + box.get_height(), window_height) << n;
    EXPECT_GT(box.get_width(), 10) << n;
    tab.translate_coordinates(form, 0, 0, x, y);
    const Gdk::Rectangle whole(x, y, tab.get_allocated_width(), tab.get_allocated_height());
    for (const auto& other : tabs) EXPECT_FALSE(whole.intersects(other)) << n;
    tabs.push_back(whole);
  }
  EXPECT_GT(tabs.back().get_y(), tabs.front().get_y()) << "the tabs did not wrap onto rows";

  // The window as drawn, for a look at the rows.
  ASSERT_TRUE(WaitUntil([&] { return !g_main_context_pending(nullptr); }));
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(form.get_window()->gobj(), 0, 0, window_width, window_height);
  ASSERT_NE(picture, nullptr);
  const std::string file = dir / "forty-tabs.png";
  EXPECT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
  if (const char* keep = std::getenv("KXB_KEEP_SCREENSHOT")) {  // a copy to look at afterwards
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
