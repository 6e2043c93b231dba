// Closing the main window in tests: the close goes on by itself (pauses, the pages' scroll
// positions, the session's save) until the window is hidden.
#pragma once

#include "app/main_window.h"
#include "support/wait_until.h"

namespace testsupport {

// True once the window agreed to close and has closed.
inline bool CloseWindow(app::MainWindow& form) {
  return form.BeginClose() && WaitUntil([&] { return form.Closed(); });
}

}  // namespace testsupport
