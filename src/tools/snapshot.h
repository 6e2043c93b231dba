// Snapshots of the current page: the screen-area text of the snapshot tool, the command-line
// snapshot and print requests, and the scripts that measure and style the page for a picture.
#pragma once

#include <optional>
#include <string>

namespace tools {

// The region of the page a snapshot takes, in pixels.
struct SnapshotArea {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// The area text as remembered and offered again: every ";" becomes ",".
std::string NormaliseSnapshotArea(const std::string& text);

// "Width, Height, Left, Top" (after NormaliseSnapshotArea), each field trimmed; an empty, missing
// or non-integer field takes its default: the page's scroll width and height, 0 and 0.
SnapshotArea ParseSnapshotArea(const std::string& text, int page_width, int page_height);

// A snapshot request from the command line, its opening brace and every "}" already removed:
// "address;width;height;left;top;file;delay", fields trimmed, non-integers taking the defaults.
struct SnapshotRequest {
  std::string address;
  SnapshotArea area{800, 600, 0, 0};
  std::string file;
  int delay_ms = 5000;
};
SnapshotRequest ParseSnapshotRequest(const std::string& fields);

// A print request, its opening bracket and every "]" already removed: "address;printer".
struct PrintRequest {
  std::string address;
  std::string printer;
};
PrintRequest ParsePrintRequest(const std::string& fields);

// The prompt of the snapshot tool's area question.
std::string SnapshotAreaPrompt(int page_width, int page_height);

// Scripts run in the page. The scroll size answers "width,height" of the body, or nothing
// without a body; the styling answers "ok", or nothing without a body.
std::string PageScrollSizeScript();
std::string BodyStyleScript(bool after);
// Reads "width,height"; false when the answer is not two integers.
bool ParseScrollSize(const std::string& answer, int& width, int& height);

}  // namespace tools

namespace tools {

// A start address that asks for an unattended run: "{fields}" takes a snapshot, "[fields]"
// prints. The fields are the text without its opening bracket and without any closing one.
struct UnattendedRequest {
  bool snapshot = false;  // else a print request
  std::string fields;
  SnapshotRequest picture;  // for a snapshot
  PrintRequest print;       // for a print
  // Why the request can never be carried out; empty when it can.
  std::string problem;
  const std::string& Address() const { return snapshot ? picture.address : print.address; }
  // A snapshot of a given area: its page is laid out at that size from its first load.
  bool LaysOutAtPictureSize() const {
    return snapshot && picture.area.width > 0 && picture.area.height > 0;
  }
};
// Nothing when the start address is not an unattended request.
std::optional<UnattendedRequest> ReadUnattendedRequest(const std::string& start);

}  // namespace tools
