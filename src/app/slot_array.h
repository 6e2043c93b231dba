// The number of tab slots, for the window's code and the session file.
#pragma once

#include "tools/tab_slots.h"

namespace app {

using tools::kSlotCount;

}  // namespace app
