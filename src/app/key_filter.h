// The GDK side of the main window's key routing: which of the keys the routing tells apart a GDK
// key value is. The routing itself is plain logic in tools/key_routing.h.
#pragma once

#include "tools/key_routing.h"

namespace app {

using tools::KeyEventInfo;
using tools::KeyRoute;
using tools::RouteKey;

// The routing's key for a GDK key value.
tools::Key KeyFromKeyval(unsigned keyval);

}  // namespace app
