/*
 * ReadAloudTool connects the speech engine, keeps the installed voices and an index into them,
 * speaks phrases and steps through the voices, while the two MainWindow methods pass the user's
 * commands to it. ObtainVoices runs at start-up and only records why the engine did not start.
 * EngineReady tries the connection again on later use and tells the user if it still fails.
 * ReadyToSpeak must pass before Say, as MainWindow::ReadAloud checks. Failures of GetVoices at
 * start-up and of Speak, Count and Item all go to one question box.
 */
#include "app/read_aloud.h"

#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"

namespace app {
namespace {

// A speech call failed: the question box naming the call and the reason. True when the user
// lets the action go on; otherwise the action ends with a message.
bool ContinueAfterSpeechFailure(const host::SpeechFailure& failure) {
  if (util::AskQuestion(failure.call + " failed.\r\n" + failure.reason + "\r\n\r\nContinue?",
                       "HRCHECK: " + failure.call)) {
    return true;
  }
  util::ReportMessage("Reading aloud stopped: " + failure.call + " failed.\r\n" + failure.reason);
  return false;
}

}  // namespace

void ReadAloudTool::ObtainVoices() {
  host::SpeechFailure failure;
  if (!voice_.Initialise(&failure)) {
    start_failure_ = failure.reason;
    return;
  }
  start_failure_.clear();
  if (!voice_.GetVoices(&failure)) {
    // The answer does not matter here: the start-up stops either way and voices_ keeps what it
    // had.
    ContinueAfterSpeechFailure(failure);
    return;
  }
  voices_ = voice_.Voices();
}

bool ReadAloudTool::EngineReady() {
  if (voice_.Initialised()) return true;
  host::SpeechFailure failure;
  if (voice_.Initialise(&failure)) {
    start_failure_.clear();
    // A voice list that cannot be read is not reported here; voices_ keeps its old contents and
    // speaking still goes on.
    if (voice_.GetVoices(&failure)) voices_ = voice_.Voices();
    return true;
  }
  util::ReportMessage("Reading aloud is not available: the speech engine could not start.\r\n" +
                      failure.reason);
  return false;
}

bool ReadAloudTool::ReadyToSpeak() {
  if (!EngineReady()) return false;
  if (voice_.WavFile().empty()) {
    // The engine would report success and play nothing.
    const std::string missing = host::MissingSoundDeviceReason();
    if (!missing.empty()) {
      util::ReportMessage("Cannot read aloud: there is no sound device (" + missing + ").\r\nSet " +
                          host::kSpeechWavVariable +
                          " to a file name to have the speech written to that file instead.");
      return false;
    }
  }
  return true;
}

void ReadAloudTool::Say(const std::string& phrase) {
  // For a non-negative random value, group_length is 5 to 24 and pitch 8 down to -7; a random 37
  // gives 5 + 17 = 22 and 8 - 5 = 3.
  const int group_length = 5 + util::NextRandom() % 20;
  const int pitch = 8 - util::NextRandom() % 16;
  host::SpeechFailure failure;
  if (!voice_.Speak(util::AddSpeechProsody(phrase, group_length, pitch), &failure)) {
    ContinueAfterSpeechFailure(failure);
  }
}

void ReadAloudTool::NextVoice() {
  if (!EngineReady()) return;
  host::SpeechFailure failure;
  int count = 0;
  if (!voice_.Count(&count, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  ++voice_index_;
  // Wraps round the count: with 3 voices, index 2 becomes 3 and then 0. A count of 0 also gives
  // index 0, which Item is still asked for.
  if (voice_index_ >= count) voice_index_ = 0;
  host::VoiceInfo voice;
  if (!voice_.Item(voice_index_, &voice, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  voice_.SetVoice(voice);
}

void MainWindow::ReadAloud() {
  if (!read_aloud_.ReadyToSpeak()) return;
  const std::string phrase = lookup_.GetPhrase("Say");
  if (!phrase.empty()) read_aloud_.Say(phrase);
}

void MainWindow::NextVoice() {
  const int before = read_aloud_.VoiceIndex();
  read_aloud_.NextVoice();
  const int chosen = read_aloud_.VoiceIndex();
  const auto& voices = read_aloud_.Voices();
  // Status is shown only when the index moved and lies within voices_; with a single voice the
  // index stays at 0 and nothing is shown.
  if (chosen != before && chosen >= 0 && chosen < static_cast<int>(voices.size())) {
    ShowStatus("Voice: " + voices[static_cast<std::size_t>(chosen)].name);  // the one now chosen
  }
}

}  // namespace app
