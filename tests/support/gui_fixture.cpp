#include "support/gui_fixture.h"

#include <glib.h>

#include "util/paths.h"
#include "util/text.h"

namespace testsupport {

MainWindowTest::MainWindowTest() {
  util::SetExecutablePathForTesting(dir / "kxbrowser");
  util::LibraryStartup();
}

MainWindowTest::~MainWindowTest() {
  form.reset();
  Settle();
}

app::MainWindow& MainWindowTest::Start(std::vector<std::string> args) {
  form = std::make_unique<app::MainWindow>(browsers.Factory(), std::move(args));
  form->RunStartup();
  Settle();
  return *form;
}

std::vector<int> MainWindowTest::ShownSlots(app::MainWindow& window) {
  std::vector<int> shown;
  for (int n = 1; n <= tools::kSlotCount; ++n) {
    if (window.SlotShown(n)) shown.push_back(n);
  }
  return shown;
}

void MainWindowTest::Settle() {
  const gint64 until = g_get_monotonic_time() + 50 * 1000;
  while (g_get_monotonic_time() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
}

}  // namespace testsupport
