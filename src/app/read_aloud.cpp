// TForm1: reading the selection aloud, and the choice of voice.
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

void TForm1::ObtainVoices() {
  host::SpeechFailure failure;
  if (!SpVoice1.Initialise(&failure)) {
    // The program goes on without speech; reading aloud says why.
    SpeechStartFailure = failure.reason;
    return;
  }
  SpeechStartFailure.clear();
  if (!SpVoice1.GetVoices(&failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  VoiceTokens = SpVoice1.Voices();
}

// The engine, connected now if it was not at start-up; false after telling the user why not.
static bool SpeechReady(TForm1& form) {
  if (form.SpVoice1.Initialised()) return true;
  host::SpeechFailure failure;
  if (form.SpVoice1.Initialise(&failure)) {
    form.SpeechStartFailure.clear();
    if (form.SpVoice1.GetVoices(&failure)) form.VoiceTokens = form.SpVoice1.Voices();
    return true;
  }
  util::ReportMessage("Reading aloud is not available: the speech engine could not start.\r\n" +
                      failure.reason);
  return false;
}

void TForm1::saybtnClick() {
  if (!SpeechReady(*this)) return;
  if (SpVoice1.WavFile().empty()) {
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
  if (!SpVoice1.Speak(util::AddSpeechProsody(phrase, group_length, pitch), &failure)) {
    ContinueAfterSpeechFailure(failure);
  }
}

void TForm1::saybtnContextPopup() {
  if (!SpeechReady(*this)) return;
  host::SpeechFailure failure;
  int count = 0;
  if (!SpVoice1.Count(&count, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  ++VoiceIndex;
  if (VoiceIndex >= count) VoiceIndex = 0;
  host::VoiceInfo voice;
  if (!SpVoice1.Item(VoiceIndex, &voice, &failure)) {
    ContinueAfterSpeechFailure(failure);
    return;
  }
  SpVoice1.SetVoice(voice);
}

}  // namespace app
