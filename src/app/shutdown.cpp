// TForm1: closing the window, saving the session, and the background timers.
#include "app/main_window.h"

namespace app {

bool TForm1::FormCloseQuery() { return true; }

}  // namespace app
