#include "util/messages.h"

#include <pwd.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "util/files.h"
#include "util/paths.h"
#include "util/text.h"

namespace util {
namespace {

const char kMessageLogName[] = "vurivuvovu_msgs.log";

// Used when no window presenter is installed: reports go to standard error and every question is
// answered No, so nothing ever waits for a person.
class StandardErrorPresenter : public MessagePresenter {
 public:
  void ShowMessage(const std::string& caption, const std::string& text) override {
    std::cerr << caption << ": " << text << std::endl;
  }
  bool ShowQuestion(QuestionKind, const std::string&, const std::string& body) override {
    std::cerr << body << " -> No" << std::endl;
    return false;
  }
  void PlaySound(const std::string&) override {}
  void BringToFront() override {}
};

StandardErrorPresenter default_presenter;
MessagePresenter* current_presenter = &default_presenter;

// Start-up reports made before any presenter was installed: caption and text.
bool presenter_ever_installed = false;
std::vector<std::pair<std::string, std::string>>& EarlyMessages() {
  static std::vector<std::pair<std::string, std::string>> messages;
  return messages;
}

std::string& Title() {
  static std::string title = "VE Dadad Uduzovu";
  return title;
}

// The program's file name without folder and extension, in capitals: the heading of questions.
std::string QuestionHeading() {
  std::string name = ExtractFileName(ProgramPath());
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return UpperCase(name);
}

// Programs of these names ask their questions without a sound.
bool AsksSilently() {
  const std::string path = LowerCase(ProgramPath());
  for (const char* quiet : {"recordpad", "tablescope", "tablescopeq", "notecraft"}) {
    if (path.find(quiet) != std::string::npos) return true;
  }
  return false;
}

// "short date" + " " + "long time" in the user's locale.
std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[128];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, length);
}

std::string CurrentDirectory() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string() : cwd.string();
}

}  // namespace

void SetMessagePresenter(MessagePresenter* presenter) {
  current_presenter = presenter ? presenter : &default_presenter;
  if (!presenter || presenter_ever_installed) return;
  presenter_ever_installed = true;
  const auto early = std::move(EarlyMessages());
  EarlyMessages().clear();
  for (const auto& [caption, text] : early) presenter->ShowMessage(caption, text);
}

void SetApplicationTitle(const std::string& title) { Title() = title; }

const std::string& ApplicationTitle() { return Title(); }

void ReportMessage(const std::string& text) {
  const std::string shown = Trim(text);
  BringAppToFront();
  if (!presenter_ever_installed) EarlyMessages().emplace_back(ApplicationTitle(), shown);
  current_presenter->ShowMessage(ApplicationTitle(), shown);
}

void ReportMessageOnce(const std::string& key, const std::string& text) {
  static std::set<std::string> reported;
  AppendToMessageLog(Trim(text));
  if (reported.insert(key).second) ReportMessage(text);
}

bool AskQuestion(const std::string& text, const std::string& caption) {
  std::string question = text;
  QuestionKind kind = QuestionKind::Question;
  if (!question.empty() && question[0] == '@') {
    kind = QuestionKind::Confirmation;
    question.erase(0, 1);
  }
  std::string body = QuestionHeading() + "\r\n\r\n" + question;
  if (kind == QuestionKind::Question && (question.empty() || question.back() != '?')) {
    body += " ?";
  }
  BringAppToFront();
  if (!AsksSilently()) {
    current_presenter->PlaySound(kind == QuestionKind::Question ? "dialog-question"
                                                                 : "dialog-information");
  }
  const std::string shown_caption =
      !caption.empty() ? caption : kind == QuestionKind::Question ? "Confirm" : "Information";
  return current_presenter->ShowQuestion(kind, shown_caption, body);
}

void AppendToMessageLog(const std::string& text) {
  // Writing the log closes the log file through CloseFileRetrying, which logs its own failure.
  // When the log file itself cannot be closed that nested entry is dropped here (it goes to
  // standard error) instead of starting the next attempt, and the next, without end.
  static bool writing = false;
  if (writing) {
    std::cerr << kMessageLogName << ": " << text << std::endl;
    return;
  }
  writing = true;
  struct Reset {
    ~Reset() { writing = false; }
  } reset;
  const std::string entry = LocalStamp() + " User " + CurrentUserName() + " in " +
                            CurrentDirectory() + "\r\n" + text + "\r\n";
  WriteTextFile("+" + ProgramFolder() + kMessageLogName, entry);
}

std::string CurrentUserName() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) {
    return entry->pw_name;
  }
  return GetEnvValue("USER");
}

void BringAppToFront() { current_presenter->BringToFront(); }

}  // namespace util
