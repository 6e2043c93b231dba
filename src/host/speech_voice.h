// The speech voice: reading text aloud through the embedded espeak-ng engine.
//
// Speak returns at once; the engine speaks in its own thread and texts given while one is playing
// are spoken after it, in order. The pitch and rate markup the read-aloud tool adds
// (<PITCH ABSMIDDLE="p"><RATE ABSSPEED="r">words</RATE></PITCH>, p and r from -10 to 10) becomes
// SSML prosody; every other character of the text is spoken as words.
//
// Output goes to the sound device. When the environment variable KXB_SPEECH_WAV names a file when
// the voice is initialised, the speech is written to that file instead, as a 16-bit mono WAV at
// the engine's sample rate: the file is started empty by Initialise, each spoken text is appended
// to it, and its header is brought up to date after every text, so it is a complete WAV file
// whenever nothing is being spoken.
//
// The engine is one per process: one SpeechVoice at a time can be initialised. It stays loaded
// until the process ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

inline constexpr const char* kSpeechWavVariable = "KXB_SPEECH_WAV";

struct SpeechWavSink;  // the WAV output of a voice, internal

// One installed voice.
struct VoiceInfo {
  std::string name;        // e.g. "German"
  std::string language;    // e.g. "de"
  std::string identifier;  // the engine's voice file, e.g. "gmw/de"; selects the voice
};

// Why a call failed: the call's name ("Initialise", "GetVoices", "Count", "Item", "Speak") and
// the reason in words.
struct SpeechFailure {
  std::string call;
  std::string reason;
};

class SpeechVoice {
 public:
  SpeechVoice();
  ~SpeechVoice();  // stops any speech still playing or queued
  SpeechVoice(const SpeechVoice&) = delete;
  SpeechVoice& operator=(const SpeechVoice&) = delete;

  // Starts the engine (once per process) and connects this voice to it, in playback mode or,
  // with KXB_SPEECH_WAV set, writing to that file. False when the engine cannot start or is held
  // by another SpeechVoice, or the WAV file cannot be created; the program goes on without
  // speech. Calling it again after success does nothing.
  bool Initialise(SpeechFailure* failure = nullptr);
  bool Initialised() const { return initialised_; }

  // Fetches the list of installed voices; only the first successful call asks the engine.
  bool GetVoices(SpeechFailure* failure = nullptr);
  const std::vector<VoiceInfo>& Voices() const { return voices_; }

  // The number of voices fetched by GetVoices.
  bool Count(int* count, SpeechFailure* failure = nullptr) const;
  // The voice at a 0-based position of that list.
  bool Item(int index, VoiceInfo* voice, SpeechFailure* failure = nullptr) const;
  // Later texts are spoken with this voice; texts already queued keep theirs. False when the
  // engine does not accept it (known only when nothing is being spoken; otherwise the change
  // waits its turn and true is returned).
  bool SetVoice(const VoiceInfo& voice);

  // Queues the text and returns at once. An empty text is accepted and says nothing. Fails when
  // the engine is not running, when there is no sound device (in playback mode), when the WAV file
  // could not be written, or when the engine refuses the text.
  bool Speak(const std::string& text, SpeechFailure* failure = nullptr);

  // Waits until everything queued has been spoken; false when the time ran out first.
  bool WaitUntilDone(std::chrono::milliseconds timeout) const;

  // The WAV file being written, "" in playback mode.
  const std::string& WavFile() const { return wavFile_; }

 private:
  struct Command {
    bool isVoice = false;  // a voice change, else a text
    std::string payload;   // the voice's identifier, or the SSML text
  };
  void Work();
  bool SynthesizeNow(const std::string& ssml, std::string* reason);

  bool initialised_ = false;
  bool voicesFetched_ = false;
  std::vector<VoiceInfo> voices_;
  std::string wavFile_;
  std::unique_ptr<SpeechWavSink> sink_;  // in WAV mode

  // Texts and voice changes given while the engine is busy wait here, in order, for the worker:
  // the engine queues texts itself but changes its voice at once, under the text it is speaking.
  mutable std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<Command> queue_;
  bool working_ = false;   // the worker is handling a command taken from the queue
  bool stopping_ = false;
  std::string engineError_;  // a failure of a queued command, reported by the next Speak
  std::thread worker_;
};

// The SSML text the engine is given for a text that may carry the pitch and rate markup:
// "<speak>" + the text with each pitch element turned into <prosody pitch="x%"> (x = 100 + 10 p,
// so -10 is the engine's lowest pitch and 10 twice its default) and each rate element into
// <prosody rate="y%"> (y = 100 * 3^(r/10) rounded, from a third to three times the normal speed)
// + "</speak>". Values outside -10..10 are taken as the nearest end. Everything else, including
// markup of any other kind, is escaped and so spoken as written; elements left open are closed
// at the end and closing tags without a matching opening one are dropped.
std::string ProsodyMarkupToSsml(const std::string& text);

// "" when a sound output seems available: a PulseAudio or PipeWire server for this session
// (PULSE_SERVER, or a socket in XDG_RUNTIME_DIR) or an ALSA playback device in soundDeviceDir.
// Otherwise the reason there is none.
std::string MissingSoundDeviceReason(const std::string& soundDeviceDir = "/dev/snd");

// The reason with the advice to write the speech to a file instead, each said once.
std::string NoSoundDeviceText(const std::string& missing);

}  // namespace host
