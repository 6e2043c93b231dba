// Every report to the user and every question goes through here, and through one replaceable
// presenter: GTK message boxes in the program, a recorder in tests.
#pragma once

#include <string>

namespace util {

enum class QuestionKind {
  Question,      // Yes / No, the question sound
  Confirmation,  // OK / Cancel, the information sound
};

class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  // A modal box with one OK button.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // A modal question whose focus starts on the second button; caption and body are shown as
  // given. True for Yes / OK.
  virtual bool ShowQuestion(QuestionKind kind, const std::string& caption,
                            const std::string& body) = 0;
  // A sound theme event such as "dialog-question" or "dialog-information".
  virtual void PlaySound(const std::string& event_id) = 0;
  virtual void BringToFront() = 0;
};

// Installs the presenter (not owned); nullptr installs the default one, which writes to stderr
// and answers every question with No. Messages reported before the first presenter is installed
// (during start-up, before any window exists) are also kept, and the first presenter installed
// shows them.
void SetMessagePresenter(MessagePresenter* presenter);

// The application's title: the caption of message boxes ("VE Dadad Uduzovu" until changed).
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

void ReportMessage(const std::string& text);
// Shows the text the first time a report with this key is made in the run; later ones only go
// to the message log, so a failure that repeats with every page is told once.
void ReportMessageOnce(const std::string& key, const std::string& text);
// A question ends in " ?" unless its text already ends with a question mark. The box is
// captioned "Confirm" (a question) or "Information" (a confirmation) unless a caption is given.
bool AskQuestion(const std::string& text, const std::string& caption = "");
void AppendToMessageLog(const std::string& text);
std::string CurrentUserName();
void BringAppToFront();

}  // namespace util
