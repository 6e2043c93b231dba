// A main window over fake browser controls, in a scratch program folder, with messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "support/fake_browser.h"
#include "support/recording_presenter.h"
#include "unit/util_test_helpers.h"

namespace testsupport {

class MainWindowTest : public ::testing::Test {
 protected:
  // Files beside the program go to the scratch folder; the program is "kxbrowser" there.
  MainWindowTest();
  ~MainWindowTest() override;

  // Creates the window with these command-line arguments and runs its deferred start-up.
  app::MainWindow& Start(std::vector<std::string> args = {"http://start.test/"});
  // Runs pending events for a moment, so that widgets settle.
  static void Settle();
  std::string ProgramFile(const std::string& extension) const { return dir / ("kxbrowser" + extension); }
  // The slots whose tabs are shown, in order.
  static std::vector<int> ShownSlots(app::MainWindow& window);

  utiltest::TempDir dir;
  RecordingPresenter presenter;
  FakeBrowserFactory browsers;
  std::unique_ptr<app::MainWindow> form;
};

}  // namespace testsupport
