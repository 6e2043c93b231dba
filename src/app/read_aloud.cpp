// MainWindow: reading the selection aloud, and the choice of voice.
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

void MainWindow::ObtainVoices() {
  host::SpeechFailure failure;
  if (!voice_.Initialise(&failure)) {
    // The program goes on without speech; reading aloud says why.
    speech_start_failure_ = failure.reason;
    return;
  }
  speech_start_failure_.clear();
  if (!voice_.GetVoices(&failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  voices_ = voice_.Voices();
}

// The engine, connected now if it was not at start-up; false after telling the user why not.
bool MainWindow::SpeechReady() {
  if (voice_.Initialised()) return true;
  host::SpeechFailure failure;
  if (voice_.Initialise(&failure)) {
    speech_start_failure_.clear();
    if (voice_.GetVoices(&failure)) voices_ = voice_.Voices();
    return true;
  }
  util::ReportMessage("Reading aloud is not available: the speech engine could not start.\r\n" +
                      failure.reason);
  return false;
}

void MainWindow::ReadAloud() {
  if (!SpeechReady()) return;
  if (voice_.WavFile().empty()) {
    // The engine would report success and play nothing.
    const std::string missing = host::MissingSoundDeviceReason();
    if (!missing.empty()) {
      util::ReportMessage("Cannot read aloud: there is no sound device (" + missing + ").\r\nSet " +
                          host::kSpeechWavVariable +
                          " to a file name to have the speech written to that file instead.");
      return;
    }
  }
  const std::string phrase = GetPhrase("Say");
  if (phrase.empty()) return;
  const int group_length = 5 + util::NextRandom() % 20;
  const int pitch = 8 - util::NextRandom() % 16;
  host::SpeechFailure failure;
  if (!voice_.Speak(util::AddSpeechProsody(phrase, group_length, pitch), &failure)) {
    ContinueAfterSpeechFailure(failure);
  }
}

void MainWindow::NextVoice() {
  if (!SpeechReady()) return;
  host::SpeechFailure failure;
  int count = 0;
  if (!voice_.Count(&count, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  ++voice_index_;
  if (voice_index_ >= count) voice_index_ = 0;
  host::VoiceInfo voice;
  if (!voice_.Item(voice_index_, &voice, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  voice_.SetVoice(voice);
}

}  // namespace app
