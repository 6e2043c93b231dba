// Reading text aloud with the speech engine, and the choice of voice.
#pragma once

#include <string>
#include <vector>

#include "host/speech_voice.h"

namespace app {

class ReadAloudTool {
 public:
  // Start-up: connects the engine and lists the installed voices; without an engine the program
  // goes on and reading aloud says why.
  void ObtainVoices();
  // The engine, connected now if it was not at start-up, and a device to play on; false after
  // telling the user why not.
  bool ReadyToSpeak();
  // Speaks the phrase with a little random variation of rate and pitch.
  void Say(const std::string& phrase);
  // The next installed voice, round the list.
  void NextVoice();

  host::SpeechVoice& Voice() { return voice_; }
  const std::vector<host::VoiceInfo>& Voices() const { return voices_; }
  int VoiceIndex() const { return voice_index_; }
  // Why the engine did not start, "" when it did.
  const std::string& StartFailure() const { return start_failure_; }

 private:
  bool EngineReady();

  host::SpeechVoice voice_;
  std::vector<host::VoiceInfo> voices_;
  int voice_index_ = 0;
  std::string start_failure_;
};

}  // namespace app
