// The snapshot helpers: the area text, the command-line requests and the page scripts.
#include "tools/snapshot.h"

#include <limits>

#include "util/text.h"

namespace tools {
namespace {

// Fields are counted from 1, as the request parsers number them, and each is trimmed.
std::string Field(const std::string& text, int n) {
  return util::Trim(util::GetDelimitedField(text, ";", n));
}

// Reads the trimmed n-th field (counted from 1) with StrToIntDef, with fallback standing in for
// one that cannot be read.
int IntegerField(const std::string& text, const std::string& delimiters, int n, int fallback) {
  return util::StrToIntDef(util::Trim(util::GetDelimitedField(text, delimiters, n)), fallback);
}

}  // namespace

std::string NormaliseSnapshotArea(const std::string& text) {
  // Lets "W;H;L;T" and "W,H,L,T" be read the same way.
  return util::ReplaceSubstring(text, ";", ",", true);
}

SnapshotArea ParseSnapshotArea(const std::string& text, int page_width, int page_height) {
  const std::string area = NormaliseSnapshotArea(text);
  // Missing width and height fall back to the page's scroll size: "640,,10" on a 1200 by 3000 page
  // gives width 640, height 3000, left 10, top 0.
  return {IntegerField(area, ",", 1, page_width), IntegerField(area, ",", 2, page_height),
          IntegerField(area, ",", 3, 0), IntegerField(area, ",", 4, 0)};
}

SnapshotRequest ParseSnapshotRequest(const std::string& fields) {
  SnapshotRequest request;
  request.address = Field(fields, 1);
  // Field 1 is the address, so the numbers start at field 2: "x;;;;;out.png" gives 800 by 600 at
  // 0,0 with a 5000 ms delay.
  request.area.width = IntegerField(fields, ";", 2, 800);
  request.area.height = IntegerField(fields, ";", 3, 600);
  request.area.left = IntegerField(fields, ";", 4, 0);
  request.area.top = IntegerField(fields, ";", 5, 0);
  request.file = Field(fields, 6);
  request.delay_ms = IntegerField(fields, ";", 7, 5000);
  return request;
}

PrintRequest ParsePrintRequest(const std::string& fields) {
  return {Field(fields, 1), Field(fields, 2)};
}

std::string SnapshotAreaPrompt(int page_width, int page_height) {
  return "Enter Width, Height, Left , Top (Defaults W:" + std::to_string(page_width) +
         " H:" + std::to_string(page_height) + " L:0 T:0) :-";
}

std::string PageScrollSizeScript() {
  // Both sizes come back as one "w,h" string, so a single script answer carries the pair.
  return "(function(){var b=document.body;"
         "return b?b.scrollWidth+','+b.scrollHeight:null;})()";
}

std::string BodyStyleScript(bool after) {
  return std::string("(function(){var b=document.body;if(!b)return null;") +
         (after ? "b.style.border='2px ridge darkgray';b.setAttribute('scroll','yes');"
                : "b.style.border='none';b.setAttribute('scroll','no');") +
         "return 'ok';})()";
}

bool ParseScrollSize(const std::string& answer, int& width, int& height) {
  // The lowest int marks a field that could not be read, since no body size takes that value.
  constexpr int kNone = std::numeric_limits<int>::min();
  const int w = IntegerField(answer, ",", 1, kNone);
  const int h = IntegerField(answer, ",", 2, kNone);
  // A third field means more than two values, so "800,600,1" is refused.
  if (w == kNone || h == kNone || util::GetDelimitedField(answer, ",", 3) != util::kEndOfFields) {
    return false;
  }
  width = w;
  height = h;
  return true;
}

}  // namespace tools

namespace tools {

std::optional<UnattendedRequest> ReadUnattendedRequest(const std::string& start) {
  // The first character picks the kind: "{" is a snapshot and "[" a print; anything else,
  // including an empty start, is no request.
  const bool snapshot = !start.empty() && start[0] == '{';
  const bool print = !start.empty() && start[0] == '[';
  if (!snapshot && !print) return std::nullopt;
  UnattendedRequest request;
  request.snapshot = snapshot;
  // Every closing bracket of that kind is removed wherever it stands: "{a;800}" gives "a;800".
  request.fields = util::ReplaceSubstring(start.substr(1), snapshot ? "}" : "]", "", true);
  if (snapshot) {
    request.picture = ParseSnapshotRequest(request.fields);
  } else {
    request.print = ParsePrintRequest(request.fields);
  }
  const std::string& address = request.Address();
  // Leading blanks do not hide a javascript: address.
  const bool script_address = util::StartsWithNoCase(util::Trim(address), "javascript:");
  // The checks run in order, so an empty address is reported before a missing image file.
  request.problem = address.empty()                          ? "No address was given"
                    : snapshot && request.picture.file.empty() ? "No file was given for the image"
                    : script_address ? "A javascript: address loads no page"
                                     : "";
  return request;
}

}  // namespace tools
