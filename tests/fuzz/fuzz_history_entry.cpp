// One history and one favourites entry from arbitrary address and title bytes (separated by the
// first NUL byte): the page stays pure ASCII with one line per entry, and recording the same
// address again adds nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/page_entries.h"
#include "util/files.h"
#include "util/wait.h"

namespace {

class InstantClock : public util::Clock {
 public:
  void Wait(int) override {}
  void Sleep(int) override {}
};

void CheckPage(const std::string& file, const tools::PageLayout& layout) {
  const std::string content = util::ReadTextFile(file);
  const std::string header = layout.header_first + layout.header_second;
  if (content.compare(0, header.size(), header) != 0) std::abort();
  std::size_t lines = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const auto byte = static_cast<unsigned char>(content[i]);
    if (byte >= 0x80) std::abort();
    // Line breaks come only as CR LF pairs.
    if (byte == '\n') {
      if (i == 0 || content[i - 1] != '\r') std::abort();
      ++lines;
    }
    if (byte == '\r' && (i + 1 == content.size() || content[i + 1] != '\n')) std::abort();
  }
  if (lines != 3) std::abort();  // two header line ends and one entry
}

void Exercise(const std::string& file, const tools::PageLayout& layout, const std::string& address,
              const std::string& title) {
  std::remove(file.c_str());
  if (tools::AppendPageEntry(file, layout, address, title, "01/02/24 10:11:12") !=
      tools::AppendResult::Added) {
    std::abort();
  }
  if (tools::AppendPageEntry(file, layout, address, title + "x", "01/02/24 10:11:12") !=
      tools::AppendResult::AlreadyPresent) {
    std::abort();
  }
  CheckPage(file, layout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InstantClock clock;
  util::SetClock(&clock);
  static const std::string file = "/tmp/kx_fuzz_history_" + std::to_string(getpid()) + ".html";
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string address = input.substr(0, split);
  const std::string title = split == std::string::npos ? "" : input.substr(split + 1);
  Exercise(file, tools::HistoryLayout(), address, title);
  Exercise(file, tools::FavouritesLayout(), address, title);
  std::remove(file.c_str());
  return 0;
}
