// TForm1: the unattended snapshot and print requests of the command line.
#include "app/main_window.h"

namespace app {

bool TForm1::ReadUnattendedRequest(std::string&) { return false; }

}  // namespace app
