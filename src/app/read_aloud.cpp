// TForm1: reading the selection aloud.
#include "app/main_window.h"

namespace app {

void TForm1::ObtainVoices() {}

}  // namespace app
