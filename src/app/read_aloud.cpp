// MainWindow: reading the selection aloud, and the choice of voice.
#include "app/main_window.h"
#include "util/messages.h"
#include "util/text.h"

namespace app {
namespace {

// A speech call failed: the question box naming the call and the reason. True when the user
// lets the action go on; otherwise the action ends with a message.
bool ContinueAfterSpeechFailure(const host::SpeechFailure& failure) {
  if (util::AskQuestion("HRCHECK: " + failure.call + " failed.\r\n" + failure.reason +
                        "\r\n\r\nContinue?")) {
    return true;
  }
  util::ReportMessage("Reading aloud stopped: " + failure.call + " failed.\r\n" + failure.reason);
  return false;
}

}  // namespace

void MainWindow::ObtainVoices() {
  host::SpeechFailure failure;
  if (!Voice.Initialise(&failure)) {
    // The program goes on without speech; reading aloud says why.
    SpeechStartFailure = failure.reason;
    return;
  }
  SpeechStartFailure.clear();
  if (!Voice.GetVoices(&failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  Voices = Voice.Voices();
}

// The engine, connected now if it was not at start-up; false after telling the user why not.
static bool SpeechReady(MainWindow& window) {
  if (window.Voice.Initialised()) return true;
  host::SpeechFailure failure;
  if (window.Voice.Initialise(&failure)) {
    window.SpeechStartFailure.clear();
    if (window.Voice.GetVoices(&failure)) window.Voices = window.Voice.Voices();
    return true;
  }
  util::ReportMessage("Reading aloud is not available: the speech engine could not start.\r\n" +
                      failure.reason);
  return false;
}

void MainWindow::ReadAloud() {
  if (!SpeechReady(*this)) return;
  if (Voice.WavFile().empty()) {
    // The engine would report success and play nothing.
    const std::string missing = host::MissingSoundDeviceReason();
    if (!missing.empty()) {
      util::ReportMessage("Cannot read aloud: there is no sound device (" + missing +
                          ").\r\nSet " + host::kSpeechWavVariable +
                          " to a file name to have the speech written to that file instead.");
      return;
    }
  }
  const std::string phrase = GetPhrase("Say");
  if (phrase.empty()) return;
  const int group_length = 5 + util::NextRandom() % 20;
  const int pitch = 8 - util::NextRandom() % 16;
  host::SpeechFailure failure;
  if (!Voice.Speak(util::AddSpeechProsody(phrase, group_length, pitch), &failure)) {
    ContinueAfterSpeechFailure(failure);
  }
}

void MainWindow::NextVoice() {
  if (!SpeechReady(*this)) return;
  host::SpeechFailure failure;
  int count = 0;
  if (!Voice.Count(&count, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  ++VoiceIndex;
  if (VoiceIndex >= count) VoiceIndex = 0;
  host::VoiceInfo voice;
  if (!Voice.Item(VoiceIndex, &voice, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  Voice.SetVoice(voice);
}

}  // namespace app
