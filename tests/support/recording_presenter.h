// A message presenter for tests: records what would be shown and answers questions from a queue
// (No when the queue is empty). It installs itself for its lifetime.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "util/messages.h"

namespace testsupport {

class RecordingPresenter : public util::MessagePresenter {
 public:
  struct Message {
    std::string caption;
    std::string text;
  };
  struct Question {
    util::QuestionKind kind;
    std::string body;
    std::string caption;
  };

  RecordingPresenter();
  ~RecordingPresenter() override;
  RecordingPresenter(const RecordingPresenter&) = delete;
  RecordingPresenter& operator=(const RecordingPresenter&) = delete;

  void ShowMessage(const std::string& caption, const std::string& text) override;
  bool ShowQuestion(util::QuestionKind kind, const std::string& caption,
                    const std::string& body) override;
  void PlaySound(const std::string& event_id) override;
  void BringToFront() override;

  // Answers for the next questions, in order.
  void QueueAnswers(std::initializer_list<bool> answers);

  std::vector<Message> messages;
  std::vector<Question> questions;
  std::vector<std::string> sounds;
  int front_requests = 0;

 private:
  std::deque<bool> answers_;
};

}  // namespace testsupport
