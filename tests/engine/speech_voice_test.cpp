/*
 * Runs host::SpeechVoice and its helpers against the real speech engine: it turns the read-aloud
 * markup into SSML, looks for a sound device, and writes speech into WAV files. The local
 * ScopedEnv and TempDir give each test its own environment variables and folders, which are put
 * back or removed when the scope ends. The WAV tests share a fixture that points
 * host::kSpeechWavVariable at a fresh file before the voice is built and initialises the voice in
 * SetUp. Each text is then measured by the samples it adds, read back through the strict header
 * checks in ReadWav. Other tests follow a voice's life: calls made before Initialise, an
 * unwritable file, no sound device, destruction while speaking, and a second voice while one is
 * connected.
 */
#include "host/speech_voice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host::SpeechFailure;
using host::SpeechVoice;

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is read before anything is changed, so the destructor can put it back; an empty
  // optional removes the variable instead of setting it.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Puts back the value found at construction, or removes the variable if there was none then.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must stay valid for the object's whole life.
  const char* name_;
  std::optional<std::string> old_;
};

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X with a unique suffix and creates the folder; if it fails, path_
    // stays empty.
    std::string pattern = (fs::temp_directory_path() / "kxspeechXXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// ---------------------------------------------------------------------------------------------
// Markup

TEST(ProsodyMarkupToSsmlTest, TurnsOurMarkupIntoProsodyAndEscapesEverythingElse) {
  // Worked numbers from the cases: each ABSMIDDLE step moves pitch 10 points from 100%, so 5 gives
  // 150%, -3 gives 70% and 2 gives 120%, held between 0% and 200%. ABSSPEED -1 gives 90%, 1 gives
  // 112% and 10 gives 300%, and a value far below the range gives 33%.
  const struct {
    std::string text;
    std::string ssml;
  } cases[] = {
      {"hello", "<speak>hello</speak>"},
      {"", "<speak></speak>"},
      // The groups the read-aloud tool builds.
      {"<PITCH ABSMIDDLE=\"5\"><RATE ABSSPEED=\"-1\">one two</RATE></PITCH> "
       "<PITCH ABSMIDDLE=\"-3\"><RATE ABSSPEED=\"0\">three</RATE></PITCH>",
       "<speak><prosody pitch=\"150%\"><prosody rate=\"90%\">one two</prosody></prosody> "
       "<prosody pitch=\"70%\"><prosody rate=\"100%\">three</prosody></prosody></speak>"},
      // The ends of the ranges, and beyond them.
      {"<PITCH ABSMIDDLE=\"10\">a</PITCH><PITCH ABSMIDDLE=\"-10\">b</PITCH>",
       "<speak><prosody pitch=\"200%\">a</prosody><prosody pitch=\"0%\">b</prosody></speak>"},
      {"<PITCH ABSMIDDLE=\"+99\">a</PITCH><RATE ABSSPEED=\"-12345678901\">b</RATE>",
       "<speak><prosody pitch=\"200%\">a</prosody><prosody rate=\"33%\">b</prosody></speak>"},
      {"<RATE ABSSPEED=\"10\">a</RATE>", "<speak><prosody rate=\"300%\">a</prosody></speak>"},
      // Letter case, single quotes and blanks inside the tags.
      {"<pitch  absmiddle = ' 2 ' >a</pitch >", "<speak><prosody pitch=\"120%\">a</prosody></speak>"},
      // Words escaped, other markup spoken as written.
      {"a < b & \"c\" 'd' > e", "<speak>a &lt; b &amp; &quot;c&quot; &apos;d&apos; &gt; e</speak>"},
      {"<b>bold</b>", "<speak>&lt;b&gt;bold&lt;/b&gt;</speak>"},
      {"</speak><audio src=\"x\"/>&amp;",
       "<speak>&lt;/speak&gt;&lt;audio src=&quot;x&quot;/&gt;&amp;amp;</speak>"},
      // Near misses of our markup are words too.
      {"<PITCH ABSMIDDLE=\"x\">y", "<speak>&lt;PITCH ABSMIDDLE=&quot;x&quot;&gt;y</speak>"},
      {"<PITCHES ABSMIDDLE=\"1\">y", "<speak>&lt;PITCHES ABSMIDDLE=&quot;1&quot;&gt;y</speak>"},
      {"<RATE ABSSPEED=\"1\"", "<speak>&lt;RATE ABSSPEED=&quot;1&quot;</speak>"},
      // Open elements are closed at the end; stray closing tags are dropped.
      {"<PITCH ABSMIDDLE=\"1\">x", "<speak><prosody pitch=\"110%\">x</prosody></speak>"},
      {"</RATE>x</PITCH>", "<speak>x</speak>"},
      {"<PITCH ABSMIDDLE=\"1\"><RATE ABSSPEED=\"1\">a</PITCH>b</RATE>",
       "<speak><prosody pitch=\"110%\"><prosody rate=\"112%\">a</prosody></prosody>b</speak>"},
      // Characters XML cannot carry, and bytes that are not UTF-8.
      {"a\x01" "b\tc\nd", "<speak>a b\tc\nd</speak>"},
      {"caf\xc3\xa9 \xff", "<speak>caf\xc3\xa9 \xef\xbf\xbd</speak>"},
  };
  // A failing case prints its input text, so the message shows which one broke.
  for (const auto& c : cases) EXPECT_EQ(host::ProsodyMarkupToSsml(c.text), c.ssml) << c.text;
}

// ---------------------------------------------------------------------------------------------
// Sound device

TEST(MissingSoundDeviceReasonTest, FindsAlsaPlaybackDevicesAndSessionSoundServers) {
  // The devices are looked for in a fake folder. PULSE_SERVER is removed and XDG_RUNTIME_DIR
  // points at an empty folder, so the machine's own sound server cannot be found.
  TempDir dev, runtime, emptyRuntime;
  ScopedEnv noPulse("PULSE_SERVER", std::nullopt);
  ScopedEnv runtimeDir("XDG_RUNTIME_DIR", emptyRuntime.Path().string());
  const std::string devDir = dev.Path().string();

  // A control file plus a capture-only pcm (its name ends in c) gives no playback device, so the
  // reason must name no sound card.
  std::ofstream(dev.Path() / "controlC0");
  std::ofstream(dev.Path() / "pcmC0D0c");  // capture only
  const std::string reason = host::MissingSoundDeviceReason(devDir);
  EXPECT_NE(reason.find("no sound card"), std::string::npos) << reason;
  // The advice to write a file is given once, after the reason, and the text reads as a sentence.
  const std::string told = host::NoSoundDeviceText(reason);
  EXPECT_EQ(told.find("KXB_SPEECH_WAV"), told.rfind("KXB_SPEECH_WAV")) << told;
  EXPECT_EQ(told.find(")."), std::string::npos) << told;
  // rfind from position 0 checks that the text starts with the reason, followed by the advice on
  // its next line.
  EXPECT_EQ(told.rfind(reason + ".\r\nSet KXB_SPEECH_WAV to a file name", 0), 0u) << told;
  // A device folder that does not exist also gives a non-empty reason.
  EXPECT_NE(host::MissingSoundDeviceReason((dev.Path() / "absent").string()), "");

  {
    // A PULSE_SERVER value is enough for a sound server, whatever the device folder holds.
    ScopedEnv pulse("PULSE_SERVER", "tcp:localhost:4713");
    EXPECT_EQ(host::MissingSoundDeviceReason(devDir), "");
  }
  {
    // A session sound server is known by its socket.
    fs::create_directory(runtime.Path() / "pulse");
    const std::string socketPath = (runtime.Path() / "pulse" / "native").string();
    // The socket is only bound, never listening, at pulse/native under the runtime folder.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must fit sun_path with room for its closing zero, which the zeroed addr already
    // holds.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Set only once the socket exists, and ended before close runs.
    ScopedEnv session("XDG_RUNTIME_DIR", runtime.Path().string());
    EXPECT_EQ(host::MissingSoundDeviceReason(devDir), "");
    ::close(fd);
  }
  // Once the inner scopes end, the empty runtime folder is back, so only this playback pcm (name
  // ending in p) makes a device found.
  std::ofstream(dev.Path() / "pcmC0D0p");
  EXPECT_EQ(host::MissingSoundDeviceReason(devDir), "");
}

// ---------------------------------------------------------------------------------------------
// Synthesis, written to WAV files

struct WavInfo {
  bool valid = false;
  std::string problem;
  std::uint32_t sampleRate = 0;
  std::vector<std::int16_t> samples;
};

// Reads bytes little-endian by taking the last byte first into the high end; e.g. 0x44 0xAC 0x00
// 0x00 gives 44100.
std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

WavInfo ReadWav(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
  WavInfo wav;
  auto text = [&](std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
  // The checks run in order and keep only the first problem: RIFF size equal to file size minus 8;
  // a 16-byte format chunk for PCM (1), one channel and 16 bits; a byte rate twice the sample rate
  // with block size 2; and a data size equal to file size minus 44, so no bytes may follow the
  // data.
  if (b.size() < 44) wav.problem = "shorter than a header";
  else if (text(0) != "RIFF" || text(8) != "WAVE" || text(12) != "fmt " || text(36) != "data")
    wav.problem = "chunk names";
  else if (Le(b, 4, 4) != b.size() - 8) wav.problem = "RIFF size";
  else if (Le(b, 16, 4) != 16 || Le(b, 20, 2) != 1 || Le(b, 22, 2) != 1 || Le(b, 34, 2) != 16)
    wav.problem = "not 16-bit mono PCM";
  else if (Le(b, 28, 4) != Le(b, 24, 4) * 2 || Le(b, 32, 2) != 2) wav.problem = "rates";
  else if (Le(b, 40, 4) != b.size() - 44) wav.problem = "data size";
  if (!wav.problem.empty()) return wav;
  wav.valid = true;
  wav.sampleRate = Le(b, 24, 4);
  // Samples are read in pairs from offset 44, so e.g. a 100044-byte file gives 50000 of them.
  for (std::size_t at = 44; at + 1 < b.size(); at += 2)
    wav.samples.push_back(static_cast<std::int16_t>(Le(b, at, 2)));
  return wav;
}

// Starting at from lets the loudness of one text be measured apart from earlier speech in the same
// file.
int Loudest(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
  int loudest = 0;
  for (std::size_t i = from; i < samples.size(); ++i)
    loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
  return loudest;
}

class SpeechVoiceWavTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the variable already names wavFile_ when voice_ is
  // built. At teardown voice_ goes first, then the variable is put back, then the folder is
  // removed.
  SpeechVoiceWavTest()
      : wavFile_((dir_.Path() / "speech.wav").string()), wav_(host::kSpeechWavVariable, wavFile_) {}

  void SetUp() override {
    SpeechFailure failure;
    // Every test in the fixture starts with a connected voice that writes to this test's own file.
    ASSERT_TRUE(voice_.Initialise(&failure)) << failure.call << ": " << failure.reason;
    ASSERT_EQ(voice_.WavFile(), wavFile_);
  }

  // Speaks the text to the end; the number of samples it added to the file.
  std::size_t SpokenSamples(const std::string& text) {
    // Counts are taken before and after, so the result holds only this text; the file must also be
    // a whole WAV after each text.
    const std::size_t before = ReadWav(wavFile_).samples.size();
    SpeechFailure failure;
    EXPECT_TRUE(voice_.Speak(text, &failure)) << failure.call << ": " << failure.reason;
    EXPECT_TRUE(voice_.WaitUntilDone(60s));
    const WavInfo wav = ReadWav(wavFile_);
    EXPECT_TRUE(wav.valid) << wav.problem;
    return wav.samples.size() - before;
  }

  TempDir dir_;
  std::string wavFile_;
  ScopedEnv wav_;
  SpeechVoice voice_;
};

TEST_F(SpeechVoiceWavTest, PhraseBecomesAValidAudibleWav) {
  const WavInfo empty = ReadWav(wavFile_);
  ASSERT_TRUE(empty.valid) << empty.problem;  // started empty but whole
  EXPECT_TRUE(empty.samples.empty());

  EXPECT_GT(SpokenSamples("Hello, this is the browser reading aloud."), 0u);
  const WavInfo wav = ReadWav(wavFile_);
  ASSERT_TRUE(wav.valid) << wav.problem;
  // 8000 samples a second is the lowest rate accepted. Speech over half a second long with a peak
  // above 3000 rules out a near-silent file.
  EXPECT_GE(wav.sampleRate, 8000u);
  EXPECT_GT(wav.samples.size(), wav.sampleRate / 2);  // at least half a second of speech
  EXPECT_GT(Loudest(wav.samples), 3000);
}

TEST_F(SpeechVoiceWavTest, QueuedTextsAreAllSpokenInTurn) {
  const std::size_t one = SpokenSamples("first sentence");
  const std::size_t before = ReadWav(wavFile_).samples.size();
  // Two texts are queued back to back with one wait; the total must be twice one text's length,
  // within one fiftieth of it (2% of the total).
  ASSERT_TRUE(voice_.Speak("first sentence"));
  ASSERT_TRUE(voice_.Speak("first sentence"));
  ASSERT_TRUE(voice_.WaitUntilDone(60s));
  // Each text is spoken whole; the engine's state carried between texts varies them slightly.
  const std::size_t both = ReadWav(wavFile_).samples.size() - before;
  EXPECT_NEAR(static_cast<double>(both), 2.0 * one, one / 50.0);
}

TEST_F(SpeechVoiceWavTest, SlowerRateLastsLonger) {
  const std::string words = "the quick brown fox jumps over the lazy dog";
  const std::size_t normal =
      SpokenSamples("<PITCH ABSMIDDLE=\"0\"><RATE ABSSPEED=\"0\">" + words + "</RATE></PITCH>");
  const std::size_t slower =
      SpokenSamples("<PITCH ABSMIDDLE=\"0\"><RATE ABSSPEED=\"-1\">" + words + "</RATE></PITCH>");
  // normal / 20 is a 5% margin; rate -1 must lengthen the phrase by more than that.
  EXPECT_GT(slower, normal + normal / 20);
}

TEST_F(SpeechVoiceWavTest, MarkupInThePhraseIsObeyedNotSpoken) {
  const std::size_t plain = SpokenSamples("hello world");
  // Pitch markup changes no length: had the tags been read out, the phrase would be far longer.
  const std::size_t pitched = SpokenSamples("<PITCH ABSMIDDLE=\"5\">hello world</PITCH>");
  // Within 20% either way of the plain phrase.
  EXPECT_LT(pitched, plain + plain / 5);
  EXPECT_GT(pitched, plain - plain / 5);
  // The slowest rate draws it out by half again at least.
  EXPECT_GT(SpokenSamples("<RATE ABSSPEED=\"-10\">hello world</RATE>"), plain + plain / 2);
}

TEST_F(SpeechVoiceWavTest, TextLikeMarkupIsSpokenAsWords) {
  const char* phrases[] = {
      "a < b & c > d \"quoted\" 'single'",
      "<speak><prosody rate=\"1%\">x</prosody>",
      "</PITCH></RATE><PITCH ABSMIDDLE=\"oops\">&amp; &#0; &unknown;",
      "<?xml version=\"1.0\"?><!-- -->",
  };
  for (const char* phrase : phrases) {
    // Loudness is measured only over the samples this phrase added, so earlier speech cannot pass
    // the check for it.
    const std::size_t before = ReadWav(wavFile_).samples.size();
    EXPECT_GT(SpokenSamples(phrase), 0u) << phrase;
    EXPECT_GT(Loudest(ReadWav(wavFile_).samples, before), 1000) << phrase;
  }
}

TEST_F(SpeechVoiceWavTest, VoicesAreListedAndChosenByPosition) {
  SpeechFailure failure;
  ASSERT_TRUE(voice_.GetVoices(&failure)) << failure.reason;
  int count = 0;
  ASSERT_TRUE(voice_.Count(&count, &failure));
  ASSERT_GT(count, 1);
  EXPECT_EQ(static_cast<std::size_t>(count), voice_.Voices().size());

  host::VoiceInfo first;
  ASSERT_TRUE(voice_.Item(0, &first, &failure));
  EXPECT_FALSE(first.name.empty());
  EXPECT_FALSE(first.identifier.empty());
  // -1 and count lie just outside 0 to count-1; both must fail and record Item as the failed call.
  for (int bad : {-1, count}) {
    host::VoiceInfo none;
    EXPECT_FALSE(voice_.Item(bad, &none, &failure)) << bad;
    EXPECT_EQ(failure.call, "Item");
  }
}

TEST_F(SpeechVoiceWavTest, ChangingTheVoiceChangesTheSpeech) {
  ASSERT_TRUE(voice_.GetVoices());
  auto byIdentifier = [&](const std::string& identifier) -> std::optional<host::VoiceInfo> {
    for (const auto& v : voice_.Voices())
      if (v.identifier == identifier) return v;
    return std::nullopt;
  };
  const auto english = byIdentifier("gmw/en");
  const auto german = byIdentifier("gmw/de");
  ASSERT_TRUE(english && german) << "espeak-ng voices en and de are needed";
  EXPECT_EQ(german->language, "de");

  const std::string phrase = "Guten Tag, wie geht es Ihnen heute?";
  ASSERT_TRUE(voice_.SetVoice(*german));
  const std::size_t inGerman = SpokenSamples(phrase);
  ASSERT_TRUE(voice_.SetVoice(*english));
  const std::size_t inEnglish = SpokenSamples(phrase);
  ASSERT_TRUE(voice_.SetVoice(*german));
  const std::size_t againInGerman = SpokenSamples(phrase);
  // The same voice says it (nearly) the same way, the other one clearly otherwise.
  const double sameVoice = std::abs(static_cast<double>(againInGerman) - inGerman);
  const double otherVoice = std::abs(static_cast<double>(inEnglish) - inGerman);
  // E.g. German 30000, English 36000 and German again 30300 give 6000 against 300, well over three
  // times.
  EXPECT_GT(otherVoice, 3 * sameVoice) << inGerman << " " << inEnglish << " " << againInGerman;
}

TEST_F(SpeechVoiceWavTest, VoiceChangesTakeTheirTurnBetweenQueuedTexts) {
  ASSERT_TRUE(voice_.GetVoices());
  host::VoiceInfo english, german;
  for (const auto& v : voice_.Voices()) {
    if (v.identifier == "gmw/en") english = v;
    if (v.identifier == "gmw/de") german = v;
  }
  ASSERT_FALSE(english.identifier.empty() || german.identifier.empty());
  // Five repeats make each text long enough that the later Speak and SetVoice calls arrive while
  // it is still being spoken.
  std::string phrase;
  for (int i = 0; i < 5; ++i) phrase += "Guten Tag, wie geht es Ihnen heute? ";
  ASSERT_TRUE(voice_.SetVoice(english));
  const std::size_t inEnglish = SpokenSamples(phrase);
  ASSERT_TRUE(voice_.SetVoice(german));
  const std::size_t inGerman = SpokenSamples(phrase);
  ASSERT_TRUE(voice_.SetVoice(english));

  // Given at once, while the first text is still being spoken.
  const std::size_t before = ReadWav(wavFile_).samples.size();
  ASSERT_TRUE(voice_.Speak(phrase));
  ASSERT_TRUE(voice_.SetVoice(german));
  ASSERT_TRUE(voice_.Speak(phrase));
  ASSERT_TRUE(voice_.SetVoice(english));
  ASSERT_TRUE(voice_.Speak(phrase));
  ASSERT_TRUE(voice_.WaitUntilDone(60s));
  // The total matches two English texts plus one German within 2% only if each text is spoken in
  // the voice set just before it was queued.
  const double all = static_cast<double>(ReadWav(wavFile_).samples.size() - before);
  const double expected = 2.0 * inEnglish + inGerman;
  EXPECT_NEAR(all, expected, expected / 50) << inEnglish << " " << inGerman;
}

TEST_F(SpeechVoiceWavTest, OnlyOneVoiceConnectsAtATime) {
  SpeechVoice second;
  SpeechFailure failure;
  // The fixture's voice_ is already connected, so this second voice must be refused with a reason.
  EXPECT_FALSE(second.Initialise(&failure));
  EXPECT_EQ(failure.call, "Initialise");
  EXPECT_FALSE(failure.reason.empty());
}

TEST(SpeechVoiceTest, DestroyingWhileSpeakingStopsAndFreesTheEngine) {
  TempDir dir;
  const std::string first = (dir.Path() / "first.wav").string();
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "This sentence is long enough to keep the engine busy. ";
  {
    // The scope is left with two long texts still queued; the cut file must still be a whole WAV.
    ScopedEnv wav(host::kSpeechWavVariable, first);
    SpeechVoice voice;
    ASSERT_TRUE(voice.Initialise());
    ASSERT_TRUE(voice.Speak(longText));
    ASSERT_TRUE(voice.Speak(longText));
  }
  const WavInfo cut = ReadWav(first);
  EXPECT_TRUE(cut.valid) << cut.problem;

  const std::string second = (dir.Path() / "second.wav").string();
  ScopedEnv wav(host::kSpeechWavVariable, second);
  // A new voice can connect here, which OnlyOneVoiceConnectsAtATime shows cannot happen while
  // another is connected, so the destroyed voice let go of the engine.
  SpeechVoice voice;
  ASSERT_TRUE(voice.Initialise());
  ASSERT_TRUE(voice.Speak("still working"));
  ASSERT_TRUE(voice.WaitUntilDone(60s));
  const WavInfo after = ReadWav(second);
  ASSERT_TRUE(after.valid) << after.problem;
  EXPECT_GT(Loudest(after.samples), 1000);
}

TEST(SpeechVoiceTest, CallsBeforeStartingNameTheFailedCall) {
  SpeechVoice voice;
  SpeechFailure failure;
  // Each call made before Initialise fails and records its own name as the failed call.
  EXPECT_FALSE(voice.Speak("hello", &failure));
  EXPECT_EQ(failure.call, "Speak");
  EXPECT_FALSE(voice.GetVoices(&failure));
  EXPECT_EQ(failure.call, "GetVoices");
  int count = 0;
  EXPECT_FALSE(voice.Count(&count, &failure));
  EXPECT_EQ(failure.call, "Count");
  host::VoiceInfo item;
  EXPECT_FALSE(voice.Item(0, &item, &failure));
  EXPECT_EQ(failure.call, "Item");
}

TEST(SpeechVoiceTest, UnwritableWavFileFailsToConnect) {
  ScopedEnv wav(host::kSpeechWavVariable, "/nonexistent-folder/speech.wav");
  SpeechVoice voice;
  SpeechFailure failure;
  // Initialise fails and names the file's path; Speak made afterwards fails too.
  EXPECT_FALSE(voice.Initialise(&failure));
  EXPECT_EQ(failure.call, "Initialise");
  EXPECT_NE(failure.reason.find("/nonexistent-folder/speech.wav"), std::string::npos);
  EXPECT_FALSE(voice.Speak("hello", &failure));
}

TEST(SpeechVoiceTest, WithoutASoundDeviceSpeakSaysSo) {
  TempDir runtime;
  ScopedEnv noWav(host::kSpeechWavVariable, std::nullopt);
  ScopedEnv noPulse("PULSE_SERVER", std::nullopt);
  ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
  // Called with no argument, it checks the machine itself; the test goes on only when that finds
  // no device.
  if (host::MissingSoundDeviceReason().empty())
    GTEST_SKIP() << "this machine has a sound card; the no-device message cannot be shown";
  SpeechVoice voice;
  SpeechFailure failure;
  // With no file, Initialise still succeeds and WavFile is empty; the missing device is reported
  // only when Speak is called, starting with "No sound device: ".
  ASSERT_TRUE(voice.Initialise(&failure)) << failure.reason;
  EXPECT_TRUE(voice.WavFile().empty());
  EXPECT_FALSE(voice.Speak("hello", &failure));
  EXPECT_EQ(failure.call, "Speak");
  EXPECT_EQ(failure.reason.rfind("No sound device: ", 0), 0u) << failure.reason;
}

}  // namespace
