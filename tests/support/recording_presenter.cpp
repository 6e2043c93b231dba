/*
 * Test presenter that installs itself with util::SetMessagePresenter while it exists and clears
 * that on destruction. It appends each message, question, sound and raise request to public
 * members for tests to inspect. Questions are answered from a queue.
 */
#include "support/recording_presenter.h"

namespace testsupport {

RecordingPresenter::RecordingPresenter() { util::SetMessagePresenter(this); }

RecordingPresenter::~RecordingPresenter() { util::SetMessagePresenter(nullptr); }

void RecordingPresenter::ShowMessage(const std::string& caption, const std::string& text) {
  messages.push_back({caption, text});
}

bool RecordingPresenter::ShowQuestion(util::QuestionKind kind, const std::string& caption,
                                      const std::string& body) {
  // Stored in the struct's order (kind, body, caption), not the parameter order.
  questions.push_back({kind, body, caption});
  // An empty queue answers false.
  if (answers_.empty()) return false;
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingPresenter::PlaySound(const std::string& event_id) { sounds.push_back(event_id); }

void RecordingPresenter::BringToFront() { ++front_requests; }

void RecordingPresenter::QueueAnswers(std::initializer_list<bool> answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

}  // namespace testsupport
