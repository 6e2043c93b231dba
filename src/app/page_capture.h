// Pictures of a page: its scrollable size, and a region of it drawn into an image file. Used by
// the snapshot tool and by the unattended snapshot run.
#pragma once

#include <string>

#include "host/browser_control.h"
#include "tools/snapshot.h"

namespace app {

// The page's scrollable width and height; 0 x 0 without a page or without a body.
tools::SnapshotArea PageScrollSize(host::BrowserControl& browser);

// Draws the area of the page into the file (its kind from its name): the page is laid out at the
// area's size and its body styled for the picture, then both are put back. False with the reason
// when the picture cannot be taken or saved.
bool CapturePage(host::BrowserControl& browser, const tools::SnapshotArea& area,
                 const std::string& file, std::string* error);

}  // namespace app
