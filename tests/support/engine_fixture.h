// The main window over real WebKit views, in a scratch program folder, with messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "host/webkit_browser.h"
#include "support/recording_presenter.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"
#include "util/paths.h"
#include "util/text.h"

namespace testsupport {

class EngineWindowTest : public ::testing::Test {
 protected:
  EngineWindowTest() {
    util::SetExecutablePathForTesting(dir / "kxbrowser");
    util::LibraryStartup();
  }
  // Creates the window over real browsers and runs its deferred start-up.
  app::MainWindow& Start(std::vector<std::string> args) {
    form = std::make_unique<app::MainWindow>(host::MakeWebKitBrowser, std::move(args));
    form->RunStartup();
    return *form;
  }
  // A local page with this title and body, as a path.
  std::string Page(const std::string& name, const std::string& title, const std::string& body = "") {
    utiltest::WriteBytes(dir / name, "<html><head><title>" + title + "</title></head><body>" + body +
                                         "</body></html>");
    return dir / name;
  }

  utiltest::TempDir dir;
  RecordingPresenter presenter;
  std::unique_ptr<app::MainWindow> form;
};

}  // namespace testsupport
