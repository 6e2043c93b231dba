/*
 * Turns text carrying the pitch and rate markup into SSML and has the espeak-ng engine speak it,
 * either to the sound device or into a WAV file. The engine's functions come from a library looked
 * up once. A process-wide Engine record, guarded by its mutex, holds whether the engine started,
 * its output mode, the voice holding it and the voice list read at start. Speak hands SSML to the
 * engine at once when nothing waits; otherwise it queues the SSML for a worker thread, which also
 * applies voice changes only once the engine is idle. In WAV mode the engine's callback thread
 * appends audio to the active SpeechWavSink under a separate lock and rewrites the header after
 * each text.
 */
#include "host/speech_voice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "util/shared_library.h"

namespace host {

// ---------------------------------------------------------------------------------------------
// Markup

namespace {

// The two opening kinds carry a value; a closing kind is matched against the most recent opening
// of the same kind.
enum class TagKind { OpenPitch, OpenRate, ClosePitch, CloseRate };

struct Tag {
  TagKind kind;
  int value = 0;           // for the opening tags
  std::size_t length = 0;  // characters the tag takes in the text
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lowers ASCII capitals only; every other byte, including those of UTF-8 sequences, passes
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Reads the tag of our markup starting at text[pos] (a '<'); false when it is anything else.
class TagReader {
 public:
  // at_ starts just past the '<' the caller found, so Read begins at the tag's name.
  TagReader(std::string_view text, std::size_t pos) : text_(text), at_(pos + 1) {}

  // Accepts, in any letter case, the closing pitch and rate tags and the opening pitch tag with
  // absmiddle or rate tag with absspeed, with either quote and blanks around the parts. start is
  // the '<', used for the length. On false the caller ignores whatever was written to tag, and at_
  // has moved, so each reader serves one attempt only.
  bool Read(Tag* tag, std::size_t start) {
    const bool closing = Take('/');
    bool pitch;
    if (TakeWord("pitch")) pitch = true;
    else if (TakeWord("rate")) pitch = false;
    else return false;
    if (closing) {
      SkipBlanks();
      if (!Take('>')) return false;
      tag->kind = pitch ? TagKind::ClosePitch : TagKind::CloseRate;
    } else {
      // An opening tag needs at least one blank between the name and the attribute; a name run
      // straight into the attribute already fails in TakeWord, since a letter follows it.
      if (!SkipBlanks()) return false;
      if (!TakeWord(pitch ? "absmiddle" : "absspeed")) return false;
      SkipBlanks();
      if (!Take('=')) return false;
      SkipBlanks();
      // The closing quote must be the same character as the opening one, so a value opened with a
      // double quote and closed with a single one is refused.
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
      const char quote = text_[at_++];
      SkipBlanks();
      if (!TakeInteger(&tag->value)) return false;
      SkipBlanks();
      if (!Take(quote)) return false;
      SkipBlanks();
      if (!Take('>')) return false;
      tag->kind = pitch ? TagKind::OpenPitch : TagKind::OpenRate;
    }
    // Counts from the '<' to just past the '>', so the caller can skip the whole tag: <rate
    // absspeed="3"> is 19 characters.
    tag->length = at_ - start;
    return true;
  }

 private:
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // word must be lowercase, since only the text side is lowered. A letter or digit right after the
  // word makes it a different word, so "rates" does not match "rate".
  bool TakeWord(std::string_view word) {  // case-insensitive, not followed by a letter
    if (text_.size() - at_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (Lower(text_[at_ + i]) != word[i]) return false;
    const std::size_t end = at_ + word.size();
    if (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end]))) return false;
    at_ = end;
    return true;
  }
  // Reports whether any blank was skipped, which an opening tag uses to require a separator.
  bool SkipBlanks() {
    const std::size_t before = at_;
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    return at_ > before;
  }
  // Takes at most one sign, then needs at least one digit; a sign alone or no digits fails the
  // tag.
  bool TakeInteger(int* value) {
    bool negative = false;
    if (Take('-')) negative = true;
    else Take('+');
    const std::size_t digitsStart = at_;
    long long n = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Once n reaches 1000, further digits are still consumed but not added. So "123456" reads as
      // 1234 and later clamps to 10, and n cannot grow past what an int holds.
      if (n < 1000) n = n * 10 + (text_[at_] - '0');  // anything this large is clamped anyway
      ++at_;
    }
    if (at_ == digitsStart) return false;
    *value = static_cast<int>(negative ? -n : n);
    return true;
  }

  std::string_view text_;
  std::size_t at_;
};

// Markup values outside -10..10 take the nearest end.
int Clamp10(int v) { return std::clamp(v, -10, 10); }

// Linear: p = -3 gives "70", p = 10 gives "200" and p = -10 gives "0".
std::string PitchPercent(int p) { return std::to_string(100 + 10 * Clamp10(p)); }

// Exponential, so each step multiplies the speed by the same factor: r = 5 gives 100 * 3^0.5 =
// 173.2, rounded to "173"; r = -10 gives "33" and r = 10 gives "300".
std::string RatePercent(int r) {
  return std::to_string(static_cast<int>(std::lround(100.0 * std::pow(3.0, Clamp10(r) / 10.0))));
}

// Appends text escaped for SSML: the five XML specials as entities, control characters other
// than tab and line ends (not allowed in XML) as blanks.
void AppendEscaped(std::string& out, std::string_view text) {
  // Works byte by byte; every byte of a multi-byte UTF-8 character is 0x80 or above and passes
  // unchanged.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += ' ';
        else
          out += c;
    }
  }
}

}  // namespace

// Scans for each '<'. A valid tag first flushes the plain text since the previous tag, escaped,
// then opens or closes prosody. Anything that is not a tag stays in the plain text and is escaped
// with it. A stack of open kinds keeps the nesting well-formed.
std::string ProsodyMarkupToSsml(const std::string& input) {
  // The engine reads UTF-8; bytes that are not become replacement characters.
  gchar* valid = g_utf8_make_valid(input.data(), static_cast<gssize>(input.size()));
  const std::string text(valid);
  g_free(valid);

  std::string out;
  // Room for the text plus some growth for escapes and tags; this is only an estimate, and the
  // string still grows as needed.
  out.reserve(text.size() + text.size() / 4 + 32);
  out += "<speak>";
  std::vector<TagKind> open;  // opening kinds of the prosody elements still open
  std::size_t plainStart = 0;
  std::size_t pos = 0;
  // pos moves only past a whole tag or by one character, so every '<' is tried as a tag.
  while ((pos = text.find('<', pos)) != std::string::npos) {
    Tag tag{};
    // On failure the '<' stays in the plain span and becomes "&lt;" when that span is flushed.
    if (!TagReader(text, pos).Read(&tag, pos)) {
      ++pos;
      continue;
    }
    AppendEscaped(out, std::string_view(text).substr(plainStart, pos - plainStart));
    switch (tag.kind) {
      case TagKind::OpenPitch:
        out += "<prosody pitch=\"" + PitchPercent(tag.value) + "%\">";
        open.push_back(TagKind::OpenPitch);
        break;
      case TagKind::OpenRate:
        out += "<prosody rate=\"" + RatePercent(tag.value) + "%\">";
        open.push_back(TagKind::OpenRate);
        break;
      case TagKind::ClosePitch:
      case TagKind::CloseRate: {
        const TagKind opener =
            tag.kind == TagKind::ClosePitch ? TagKind::OpenPitch : TagKind::OpenRate;
        // Searches from the innermost element outward for the latest opener of the same kind.
        const auto match = std::find(open.rbegin(), open.rend(), opener);
        if (match != open.rend()) {
          // Elements opened inside it and not yet closed end with it.
          const std::size_t keep = static_cast<std::size_t>(open.rend() - match) - 1;
          for (std::size_t i = open.size(); i > keep; --i) out += "</prosody>";
          open.resize(keep);
        }
        break;
      }
    }
    pos += tag.length;
    plainStart = pos;
  }
  AppendEscaped(out, std::string_view(text).substr(plainStart));
  // Elements still open are closed at the end so the SSML stays well-formed.
  for (std::size_t i = 0; i < open.size(); ++i) out += "</prosody>";
  out += "</speak>";
  return out;
}

// ---------------------------------------------------------------------------------------------
// Sound device

std::string MissingSoundDeviceReason(const std::string& soundDeviceDir) {
  // Checks an explicit server first, then the session's sockets, then ALSA devices; the first that
  // succeeds returns "". An empty variable counts as unset.
  const char* pulseServer = std::getenv("PULSE_SERVER");
  if (pulseServer && *pulseServer) return "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    const std::string dir = runtime;
    struct stat st {};
    // Only a socket counts; a regular file or folder at those paths does not.
    for (const char* socket : {"/pulse/native", "/pipewire-0"})
      if (::stat((dir + socket).c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "";
  }
  // A folder that is missing or cannot be opened counts as no device and falls through to the
  // reason.
  if (DIR* d = ::opendir(soundDeviceDir.c_str())) {
    bool found = false;
    while (dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      // ALSA names playback devices pcmC<card>D<device>p (capture ones end in c).
      if (name.substr(0, 4) == "pcmC" && name.back() == 'p') {
        found = true;
        break;
      }
    }
    ::closedir(d);
    if (found) return "";
  }
  return "there is no sound card (" + soundDeviceDir +
         " holds no playback device) and no PulseAudio or PipeWire server for this session";
}

// The reason ends with ".\r\n" before the advice, so the lines end in CR LF.
std::string NoSoundDeviceText(const std::string& missing) {
  return missing + ".\r\nSet " + std::string(kSpeechWavVariable) +
         " to a file name to have the speech written to that file instead.";
}

// ---------------------------------------------------------------------------------------------
// Engine and WAV output

namespace {

// The speech engine's functions, from the library opened when speech is first wanted.
struct EspeakLibrary {
  decltype(&espeak_IsPlaying) IsPlaying = nullptr;
  decltype(&espeak_ListVoices) ListVoices = nullptr;
  decltype(&espeak_SetSynthCallback) SetSynthCallback = nullptr;
  decltype(&espeak_ng_Cancel) Cancel = nullptr;
  decltype(&espeak_ng_ClearErrorContext) ClearErrorContext = nullptr;
  decltype(&espeak_ng_GetSampleRate) GetSampleRate = nullptr;
  decltype(&espeak_ng_GetStatusCodeMessage) GetStatusCodeMessage = nullptr;
  decltype(&espeak_ng_Initialize) Initialize = nullptr;
  decltype(&espeak_ng_InitializeOutput) InitializeOutput = nullptr;
  decltype(&espeak_ng_InitializePath) InitializePath = nullptr;
  decltype(&espeak_ng_SetVoiceByName) SetVoiceByName = nullptr;
  decltype(&espeak_ng_Synthesize) Synthesize = nullptr;
  std::string error;  // why there is no engine
};

// Built once, on the first call, through a function-local static, which C++ initialises once even
// with concurrent callers. The library handle is static too, so the pointers stay valid until the
// process ends. The lookups stop at the first missing symbol and leave the rest null, so callers
// must check error before using any pointer.
const EspeakLibrary& Espeak() {
  static const EspeakLibrary engine = [] {
    static util::SharedLibrary library(KX_ESPEAK_LIBRARY);
    EspeakLibrary found;
    const bool complete =
        library.Find("espeak_IsPlaying", found.IsPlaying) &&
        library.Find("espeak_ListVoices", found.ListVoices) &&
        library.Find("espeak_SetSynthCallback", found.SetSynthCallback) &&
        library.Find("espeak_ng_Cancel", found.Cancel) &&
        library.Find("espeak_ng_ClearErrorContext", found.ClearErrorContext) &&
        library.Find("espeak_ng_GetSampleRate", found.GetSampleRate) &&
        library.Find("espeak_ng_GetStatusCodeMessage", found.GetStatusCodeMessage) &&
        library.Find("espeak_ng_Initialize", found.Initialize) &&
        library.Find("espeak_ng_InitializeOutput", found.InitializeOutput) &&
        library.Find("espeak_ng_InitializePath", found.InitializePath) &&
        library.Find("espeak_ng_SetVoiceByName", found.SetVoiceByName) &&
        library.Find("espeak_ng_Synthesize", found.Synthesize);
    if (!complete) found.error = library.Error();
    return found;
  }();
  return engine;
}

// The buffer starts zeroed, so when the engine writes no message the text falls back to "error "
// and the status number.
std::string StatusText(espeak_ng_STATUS status) {
  char buffer[512] = {};
  Espeak().GetStatusCodeMessage(status, buffer, sizeof buffer);
  return buffer[0] ? buffer : "error " + std::to_string(static_cast<long>(status));
}

// Little-endian, lowest byte first, as WAV requires: PutLe(out, 0x1234, 2) appends 0x34 and then
// 0x12.
void PutLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// The WAV file of one voice. Written from the engine's thread through OnSynth, read by the
// voice's own calls; the process-wide sink lock guards both.
struct SpeechWavSink {
  // Lets the unique_ptr close the stream when the sink is destroyed.
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  std::string path;
  std::unique_ptr<std::FILE, Closer> file;
  // Replaced by the engine's rate in Initialise before Start writes the header.
  int sampleRate = 22050;
  // Bytes of samples written so far; both size fields of the header are derived from it.
  std::uint32_t dataBytes = 0;
  std::string error;  // the first write failure, until reported
  // Kept across Append calls and cleared each time, so its capacity is reused.
  std::string buffer;

  // Creates or truncates the file with owner-only permissions and writes a header for zero
  // samples, so the file is a valid empty WAV from the start. On failure it sets reason and
  // returns false.
  bool Start(std::string* reason) {
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      *reason = "Could not create the speech file " + path + ": " + std::strerror(errno);
      return false;
    }
    file.reset(::fdopen(fd, "wb"));
    if (!file) {
      *reason = "Could not open the speech file " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    const std::string header = Header();
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
        std::fflush(file.get()) != 0) {
      *reason = "Could not write the speech file " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // 44 bytes in all. The RIFF size counts everything after its own 8 bytes: 36 for the rest of the
  // header plus the data. At 22050 Hz the byte rate is 44100, since each mono frame holds one
  // 2-byte sample.
  std::string Header() const {
    std::string h;
    h += "RIFF";
    PutLe(h, 36 + dataBytes, 4);
    h += "WAVEfmt ";
    PutLe(h, 16, 4);                                        // format chunk size
    PutLe(h, 1, 2);                                         // PCM
    PutLe(h, 1, 2);                                         // mono
    PutLe(h, static_cast<std::uint32_t>(sampleRate), 4);    // samples a second
    PutLe(h, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes a second
    PutLe(h, 2, 2);                                         // bytes a frame
    PutLe(h, 16, 2);                                        // bits a sample
    h += "data";
    PutLe(h, dataBytes, 4);
    return h;
  }

  // Keeps only the first failure, until Speak takes it and clears it.
  void Fail(const std::string& what) {
    if (error.empty()) error = what;
  }

  // Runs on the engine's thread under the sink lock. When there is no open file, the audio is
  // ignored.
  void Append(const short* samples, int count) {
    if (!file) return;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 2;
    // The RIFF size field is 32 bits wide, so audio that would push 36 plus the data past
    // 0xFFFFFFFF is refused, and that piece is not written.
    if (36ull + dataBytes + bytes > 0xFFFFFFFFull) {
      Fail("The speech file " + path + " has reached the largest size a WAV file can hold");
      return;
    }
    buffer.clear();
    // Each sample is written low byte first, so the file comes out the same whatever the host's
    // byte order.
    for (int i = 0; i < count; ++i) PutLe(buffer, static_cast<std::uint16_t>(samples[i]), 2);
    if (std::fwrite(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) {
      Fail("Could not write the speech file " + path + ": " + std::strerror(errno));
      return;
    }
    // Counted only after a complete write, so the header never claims bytes whose write failed.
    dataBytes += static_cast<std::uint32_t>(bytes);
  }

  // After each text: the header counts everything written so far.
  void FinishText() {
    if (!file) return;
    const std::string header = Header();
    std::FILE* f = file.get();
    // Rewrites the header in place, then returns to the end, where the next Append continues; the
    // flush leaves a complete file on disk between texts.
    if (std::fseek(f, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), f) != header.size() ||
        std::fseek(f, 0, SEEK_END) != 0 || std::fflush(f) != 0)
      Fail("Could not write the speech file " + path + ": " + std::strerror(errno));
  }
};

namespace {

// The engine is process-wide: one output mode, one callback, one connected voice.
struct Engine {
  // Guards every field here; StartEngine and the voices' ownership checks run under it.
  std::mutex mutex;
  bool started = false;
  bool playback = false;
  // The voice connected to the engine; Initialise refuses any other voice while this is set.
  const SpeechVoice* owner = nullptr;
  std::vector<VoiceInfo> voices;  // read once, while the engine is idle
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// Orders the engine thread's writes to a sink against the voice's reads of its error and against
// changes of g_activeSink.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}
SpeechWavSink* g_activeSink = nullptr;  // guarded by SinkMutex()

// Called on the engine's thread with audio (retrieval mode) and events. Texts carry their voice's
// sink as user data; a text whose sink is no longer the active one is stopped.
int OnSynth(short* samples, int count, espeak_EVENT* events) {
  // Events carry the sink pointer given to Synthesize as user data. Playback mode gives null, so
  // its events are passed over with 0, which lets synthesis go on.
  void* tag = events ? events->user_data : nullptr;
  if (tag == nullptr) return 0;
  std::lock_guard lock(SinkMutex());
  // Returning 1 tells the engine to stop this text: once a voice is destroyed, its sink is no
  // longer active and must not be written.
  if (tag != g_activeSink) return 1;
  if (samples && count > 0) g_activeSink->Append(samples, count);
  // The event array ends with a LIST_TERMINATED entry. A MSG_TERMINATED entry marks the end of one
  // text, after which the header is brought up to date.
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
    if (e->type == espeakEVENT_MSG_TERMINATED) g_activeSink->FinishText();
  return 0;
}

// In playback the engine plays the audio itself; 0 sets no output flag, so the audio reaches only
// the callback.
espeak_ng_OUTPUT_MODE OutputMode(bool playback) {
  return playback ? ENOUTPUT_MODE_SPEAK_AUDIO : static_cast<espeak_ng_OUTPUT_MODE>(0);
}

// Starts the engine, or switches its output, for the given mode. Under the engine lock.
bool StartEngine(Engine& engine, bool playback, std::string* reason) {
  // A first start checks the symbols, initialises with the default data path, opens the output,
  // sets the callback and reads the voices. A failure at any step leaves started false, so the
  // next Initialise tries again from the beginning.
  if (!engine.started) {
    if (const std::string& missing = Espeak().error; !missing.empty()) {
      *reason = "The espeak-ng speech engine could not start: " + missing;
      return false;
    }
    Espeak().InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    const espeak_ng_STATUS status = Espeak().Initialize(&context);
    // The error context is released whether or not initialisation failed; only the status is
    // reported.
    Espeak().ClearErrorContext(&context);
    if (status != ENS_OK) {
      *reason = "The espeak-ng speech engine could not start: " + StatusText(status);
      return false;
    }
    const espeak_ng_STATUS output = Espeak().InitializeOutput(OutputMode(playback), 0, nullptr);
    if (output != ENS_OK) {
      *reason = "The espeak-ng speech engine could not open its output: " + StatusText(output);
      return false;
    }
    Espeak().SetSynthCallback(OnSynth);
    // Listing the voices rebuilds the engine's own list, which speaking uses, so it is read
    // here, once, before anything is spoken.
    const espeak_VOICE** list = Espeak().ListVoices(nullptr);
    // The list ends at a null entry; a null list gives no voices.
    for (int i = 0; list && list[i]; ++i) {
      const espeak_VOICE* v = list[i];
      VoiceInfo info;
      info.name = v->name ? v->name : "";
      // languages: a priority byte, then the language name, repeated; the first is the main one.
      if (v->languages && v->languages[0]) info.language = v->languages + 1;
      // A voice without an identifier is selected by its name.
      info.identifier = v->identifier ? v->identifier : info.name;
      engine.voices.push_back(std::move(info));
    }
    engine.started = true;
    engine.playback = playback;
    return true;
  }
  // Once started the engine stays started; only a change of mode between connections reopens its
  // output.
  if (engine.playback != playback) {
    const espeak_ng_STATUS output = Espeak().InitializeOutput(OutputMode(playback), 0, nullptr);
    if (output != ENS_OK) {
      *reason = "The espeak-ng speech engine could not change its output: " + StatusText(output);
      return false;
    }
    engine.playback = playback;
  }
  return true;
}

// Always returns false, so callers report and return in one statement; a null failure just drops
// the details.
bool Fail(SpeechFailure* failure, const char* call, std::string reason) {
  if (failure) *failure = SpeechFailure{call, std::move(reason)};
  return false;
}

const char* kNotRunning = "The speech engine is not running";

}  // namespace

// ---------------------------------------------------------------------------------------------
// SpeechVoice

SpeechVoice::SpeechVoice() = default;

// A voice that never initialised holds nothing. The order matters. The worker stops first, so
// nothing more reaches the engine. Then the sink stops being active, so the callback aborts our
// texts. Then Cancel waits for the engine. Only then is the header rewritten, with no other writer
// left.
SpeechVoice::~SpeechVoice() {
  if (!initialised_) return;
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
    // Commands still queued are dropped unsaid.
    queue_.clear();
  }
  queueChanged_.notify_all();
  // The worker sees stopping_ at its next wait, or at its next check while polling for a voice
  // change, after finishing any text it is handing over.
  worker_.join();
  {
    // From here on the engine's thread stops any text of ours at its next piece of audio.
    std::lock_guard lock(SinkMutex());
    if (g_activeSink == sink_.get()) g_activeSink = nullptr;
  }
  Espeak().Cancel();  // returns when the engine's thread has stopped
  if (sink_) sink_->FinishText();  // the header counts a text cut short too
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  // Frees the engine for another voice; the engine itself stays started.
  if (engine.owner == this) engine.owner = nullptr;
}

bool SpeechVoice::Initialise(SpeechFailure* failure) {
  if (initialised_) return true;
  // The variable is read only here, so a later change has no effect on this voice; unset or empty
  // means playback.
  const char* wav = std::getenv(kSpeechWavVariable);
  const std::string wavFile = wav ? wav : "";
  const bool playback = wavFile.empty();

  Engine& engine = TheEngine();
  // Held to the end, so the ownership check and taking ownership cannot interleave with another
  // voice's Initialise.
  std::lock_guard lock(engine.mutex);
  if (engine.owner != nullptr)
    return Fail(failure, "Initialise", "The speech engine is in use by another voice");
  std::string reason;
  // After a failure here the engine may still be started, and a later Initialise reuses it.
  if (!StartEngine(engine, playback, &reason)) return Fail(failure, "Initialise", reason);

  std::unique_ptr<SpeechWavSink> sink;
  if (!playback) {
    sink = std::make_unique<SpeechWavSink>();
    sink->path = wavFile;
    // The header needs the engine's sample rate, which is known only once the engine has started.
    sink->sampleRate = Espeak().GetSampleRate();
    if (!sink->Start(&reason)) return Fail(failure, "Initialise", reason);
  }
  // Each connection starts with the engine's default voice.
  Espeak().SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
  {
    std::lock_guard sinkLock(SinkMutex());
    // Set before the worker starts and before any text, so the first text's audio is accepted; in
    // playback it becomes null.
    g_activeSink = sink.get();
  }
  sink_ = std::move(sink);
  wavFile_ = wavFile;
  engine.owner = this;
  initialised_ = true;
  // The worker starts last, once every field it reads is set.
  worker_ = std::thread([this] { Work(); });
  return true;
}

bool SpeechVoice::GetVoices(SpeechFailure* failure) {
  if (voicesFetched_) return true;
  if (!initialised_) return Fail(failure, "GetVoices", kNotRunning);
  {
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    // A copy, so later calls read this voice's list without the engine lock.
    voices_ = engine.voices;
  }
  // An empty list leaves voicesFetched_ false, so a later call tries again.
  if (voices_.empty()) return Fail(failure, "GetVoices", "No speech voices are installed");
  voicesFetched_ = true;
  return true;
}

bool SpeechVoice::Count(int* count, SpeechFailure* failure) const {
  if (!voicesFetched_) return Fail(failure, "Count", "The list of voices has not been fetched");
  *count = static_cast<int>(voices_.size());
  return true;
}

bool SpeechVoice::Item(int index, VoiceInfo* voice, SpeechFailure* failure) const {
  if (!voicesFetched_) return Fail(failure, "Item", "The list of voices has not been fetched");
  // Positions run from 0 to size - 1; with three voices, 3 and -1 both fail.
  if (index < 0 || index >= static_cast<int>(voices_.size()))
    return Fail(failure, "Item",
                "There is no voice at position " + std::to_string(index) + " (the list holds " +
                    std::to_string(voices_.size()) + ")");
  *voice = voices_[static_cast<std::size_t>(index)];
  return true;
}

// The voice changes at once only when no command waits, the worker holds none and the engine is
// silent. Otherwise it would change under the text being spoken, so it waits its turn in the
// queue. The queue lock keeps the worker from starting a command between the check and the call.
bool SpeechVoice::SetVoice(const VoiceInfo& voice) {
  if (!initialised_) return false;
  std::lock_guard lock(queueMutex_);
  if (queue_.empty() && !working_ && !Espeak().IsPlaying())
    return Espeak().SetVoiceByName(voice.identifier.c_str()) == ENS_OK;
  queue_.push_back(Command{true, voice.identifier});
  queueChanged_.notify_all();
  return true;
}

bool SpeechVoice::SynthesizeNow(const std::string& ssml, std::string* reason) {
  // The length counts the terminating NUL. sink_ goes as user data and is null in playback, which
  // OnSynth passes over.
  const espeak_ng_STATUS status =
      Espeak().Synthesize(ssml.c_str(), ssml.size() + 1, 0, POS_CHARACTER, 0,
                           espeakCHARS_UTF8 | espeakSSML, nullptr, sink_.get());
  if (status == ENS_OK) return true;
  *reason = StatusText(status);
  return false;
}

// Pending failures are reported before the text is looked at, so even an empty text brings them
// out, each once.
bool SpeechVoice::Speak(const std::string& text, SpeechFailure* failure) {
  if (!initialised_) return Fail(failure, "Speak", kNotRunning);
  if (sink_) {
    std::lock_guard lock(SinkMutex());
    if (!sink_->error.empty()) {
      // Taken under the sink lock, since the engine thread sets it, and cleared so it is reported
      // once.
      std::string reason = std::move(sink_->error);
      sink_->error.clear();
      return Fail(failure, "Speak", reason);
    }
  } else {
    // The engine's playback reports success with no device and plays nothing.
    const std::string missing = MissingSoundDeviceReason();
    if (!missing.empty()) return Fail(failure, "Speak", "No sound device: " + NoSoundDeviceText(missing));
  }
  std::lock_guard lock(queueMutex_);
  // A failure of a queued command is reported here and cleared, though it belongs to an earlier
  // text or voice change.
  if (!engineError_.empty()) {
    std::string reason = std::move(engineError_);
    engineError_.clear();
    return Fail(failure, "Speak", reason);
  }
  if (text.empty()) return true;
  std::string ssml = ProsodyMarkupToSsml(text);
  // Synthesised with the queue lock held, so no SetVoice or other Speak can slip a command in
  // ahead of this text.
  if (queue_.empty() && !working_) {
    // Nothing waits for a voice change: the engine queues the text behind any it is speaking.
    std::string reason;
    if (!SynthesizeNow(ssml, &reason)) return Fail(failure, "Speak", reason);
    return true;
  }
  // Queued behind a waiting voice change or the command in hand, to keep the order in which the
  // calls were made.
  queue_.push_back(Command{false, std::move(ssml)});
  queueChanged_.notify_all();
  return true;
}

// Hands queued commands to the engine in order; a voice change waits until the engine has
// finished the texts before it.
void SpeechVoice::Work() {
  // The lock is held only while touching the queue. The engine calls run with it released, so
  // Speak and SetVoice are not blocked, and working_ tells them a command is in hand.
  std::unique_lock lock(queueMutex_);
  for (;;) {
    queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Commands still queued on stop are never handled.
    if (stopping_) return;
    Command command = std::move(queue_.front());
    queue_.pop_front();
    working_ = true;
    lock.unlock();
    std::string reason;
    bool ok = true;
    if (command.isVoice) {
      bool idle = false;
      // The engine gives no signal when it falls silent, so it is polled every 10 ms. A stop ends
      // the wait, and the voice change is then not made.
      while (!(idle = !Espeak().IsPlaying())) {
        if (std::unique_lock check(queueMutex_); stopping_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (idle && Espeak().SetVoiceByName(command.payload.c_str()) != ENS_OK) {
        ok = false;
        reason = "The voice " + command.payload + " could not be loaded";
      }
    } else {
      ok = SynthesizeNow(command.payload, &reason);
    }
    lock.lock();
    working_ = false;
    // Only the first failure is kept, until Speak reports it.
    if (!ok && engineError_.empty()) engineError_ = reason;
    queueChanged_.notify_all();
  }
}

bool SpeechVoice::WaitUntilDone(std::chrono::milliseconds timeout) const {
  if (!initialised_) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The engine offers no completion signal to wait on, only this question.
  for (;;) {
    bool queued;
    {
      std::lock_guard lock(queueMutex_);
      // The queue and the worker are checked before the engine, so a command being handed over
      // counts as queued until the engine holds it.
      queued = !queue_.empty() || working_;
    }
    if (!queued && !Espeak().IsPlaying()) return true;
    // A zero timeout still makes one full check.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Polls every 5 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace host
