// Pattern searches on arbitrary patterns and subjects. The input is the match-case flag (first
// byte), the pattern, a NUL byte, and the subject. A search ends (the engine's limits stop
// runaway expressions) and a match lies inside the subject.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/messages.h"
#include "util/pattern.h"

namespace {

class SilentPresenter : public util::MessagePresenter {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  bool ShowQuestion(util::QuestionKind, const std::string&, const std::string&) override {
    return false;
  }
  void PlaySound(const std::string&) override {}
  void BringToFront() override {}
};

void CheckMatch(bool found, std::size_t subject_size) {
  const int start = util::LastMatchStart();
  const int end = util::LastMatchEnd();
  if (!found) {
    if (start != 0 || end != 0) std::abort();
    return;
  }
  if (start < 1 || end < start - 1 || static_cast<std::size_t>(end) > subject_size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentPresenter presenter;
  util::SetMessagePresenter(&presenter);
  if (size == 0) return 0;
  const bool match_case = data[0] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\0');
  const std::string pattern = rest.substr(0, split);
  const std::string subject = split == std::string::npos ? "" : rest.substr(split + 1);

  CheckMatch(util::FindPattern(pattern, subject, match_case), subject.size());
  CheckMatch(util::MatchPattern(pattern, subject), subject.size());
  CheckMatch(util::MatchPattern("KXRE:" + pattern, subject), subject.size());
  return 0;
}
