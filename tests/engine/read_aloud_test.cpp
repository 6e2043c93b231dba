// Reading aloud through the real espeak-ng engine, into a WAV file, over fake browsers.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/gui_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeBrowser;

// The 16-bit samples of a WAV file's data chunk.
std::vector<int16_t> WavSamples(const std::string& bytes) {
  // Walks the chunks after the 12-byte header; each has a 4-byte name, a 4-byte size, then its
  // bytes. Other chunks are skipped by 8 plus their size, and with no data chunk the result is
  // empty.
  std::vector<int16_t> samples;
  std::size_t at = 12;  // after "RIFF", the size and "WAVE"
  while (at + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // The size is clamped to the bytes actually present, so a header that claims more than the
      // file holds still yields what is there; e.g. size 1000 with 600 bytes left gives 300
      // samples.
      const std::size_t count = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
      samples.resize(count);
      std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
      break;
    }
    at += 8 + size;
  }
  return samples;
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  // Widened to int before abs, so -32768 gives 32768 instead of overflowing 16 bits.
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

class ReadAloudTest : public testsupport::MainWindowTest {
 protected:
  // Starts the window and lets its start page come in, after which the engine has its voices.
  app::MainWindow& StartSpeaking() {
    app::MainWindow& window = Start();
    // The start page completing, then Settle, is what lets the speech engine start and fetch its
    // voices, as TheVoicesAreFetchedOnceTheStartPageIsIn checks.
    Current().RaiseComplete("http://start.test/");
    Settle();
    // The prompt hook records each caption. With typed empty it answers as a cancel; otherwise it
    // hands typed back as the phrase.
    window.LookUp().SetPhrasePrompt([this](const std::string& caption, const std::string&,
                                    std::string& value) {
      prompt_captions.push_back(caption);
      if (typed.empty()) return false;
      value = typed;
      return true;
    });
    return window;
  }
  // The windows in this fixture hold FakeBrowser objects, so the downcast is taken as given.
  FakeBrowser& Current() { return *static_cast<FakeBrowser*>(form->CurrentBrowser()); }
  // The samples spoken since the last call.
  std::vector<int16_t> NewSpeech() {
    EXPECT_TRUE(form->Voice().WaitUntilDone(60s));
    // Reads the whole file again and returns only the samples past seen; e.g. 20000 after one
    // phrase and 35000 after the next give 15000 the second time. min keeps the start inside all
    // if the file holds fewer samples than seen.
    std::vector<int16_t> all = WavSamples(utiltest::ReadBytes(wav));
    std::vector<int16_t> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())),
                               all.end());
    seen = all.size();
    return fresh;
  }

  // wav is declared before speech_to_file, which reads it; the variable stays set for the
  // fixture's life, so the window's speech goes into this file.
  std::string wav = dir / "speech.wav";
  utiltest::ScopedEnv speech_to_file{"KXB_SPEECH_WAV", wav};
  std::vector<std::string> prompt_captions;
  std::string typed;  // what the prompt answers; empty cancels
  std::size_t seen = 0;
};

TEST_F(ReadAloudTest, TheSelectionIsSpokenWithoutAPromptAndTheClipboardComesBack) {
  app::MainWindow& window = StartSpeaking();
  ASSERT_TRUE(window.Voice().Initialised()) << window.SpeechStartFailure();
  EXPECT_GT(window.Voices().size(), 1u);
  Gtk::Clipboard::get()->set_text("kept on the clipboard");
  // The selection carries trailing blanks and CR LF and is read with no prompt. Over 8000 samples
  // with a peak above 1000 means real speech, and the clipboard text set before must still be
  // there afterwards.
  Current().selection = "The quick brown fox jumps over the lazy dog.  \r\n";
  window.ReadAloud();
  const std::vector<int16_t> speech = NewSpeech();
  EXPECT_GT(speech.size(), 8000u);
  EXPECT_GT(Peak(speech), 1000) << "silence";
  EXPECT_TRUE(prompt_captions.empty());
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "kept on the clipboard");
  EXPECT_TRUE(presenter.questions.empty());
  EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(ReadAloudTest, TheVoicesAreFetchedOnceTheStartPageIsIn) {
  app::MainWindow& window = Start();
  // The engine must not be initialised just after Start, nor inside RaiseComplete; only Settle,
  // run after the page's event, lets it start.
  EXPECT_FALSE(window.Voice().Initialised()) << "the speech engine held the start page back";
  Current().RaiseComplete("http://start.test/");
  EXPECT_FALSE(window.Voice().Initialised()) << "the engine started inside the page's event";
  Settle();
  ASSERT_TRUE(window.Voice().Initialised()) << window.SpeechStartFailure();
  EXPECT_GT(window.Voices().size(), 1u);
}

TEST_F(ReadAloudTest, NothingSelectedAndThePromptCancelledSaysNothing) {
  app::MainWindow& window = StartSpeaking();
  window.ReadAloud();
  // With nothing selected, the prompt is asked once with caption "Say"; typed is empty, so it is
  // cancelled and no samples are added.
  EXPECT_EQ(prompt_captions, std::vector<std::string>{"Say"});
  EXPECT_TRUE(NewSpeech().empty());
}

TEST_F(ReadAloudTest, TextThatLooksLikeMarkupIsSpokenAsWords) {
  app::MainWindow& window = StartSpeaking();
  for (const char* phrase : {"if a < b & \"c\" then 'd'", "</RATE> &amp; <speak> x > y",
                             "<PITCH ABSMIDDLE=\"5\">unclosed & <b>bold</b>"}) {
    SCOPED_TRACE(phrase);
    // Each phrase goes through the prompt; a peak above 1000 shows it was spoken, not dropped as
    // bad markup.
    typed = phrase;
    window.ReadAloud();
    EXPECT_GT(Peak(NewSpeech()), 1000);
  }
  EXPECT_TRUE(presenter.questions.empty());
}

TEST_F(ReadAloudTest, RightClicksTakeTheNextVoiceAndComeBackToTheFirst) {
  app::MainWindow& window = StartSpeaking();
  const int count = static_cast<int>(window.Voices().size());
  ASSERT_GE(count, 2);
  // Markup given in the phrase is used as it is, so the same voice says it the same way.
  typed = "<PITCH ABSMIDDLE=\"0\"><RATE ABSSPEED=\"0\">seven seas</RATE></PITCH>";
  // The voice index starts at 0, so the first NextVoice gives 1, and the status bar's first label
  // names that voice.
  window.NextVoice();
  EXPECT_EQ(window.VoiceIndex(), 1) << "the first right-click picks the second voice";
  auto* status = dynamic_cast<Gtk::Container*>(window.Ui().StatusBar.get_message_area());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(status->get_children().at(0))->get_text(),
            "Voice: " + window.Voices()[1].name);
  window.ReadAloud();
  const std::vector<int16_t> second_voice = NewSpeech();
  ASSERT_FALSE(second_voice.empty());

  // After stepping up to count-1, one more NextVoice wraps to 0. The fixed pitch and rate markup
  // leaves the voice as the only difference between the two recordings.
  for (int n = 2; n < count; ++n) {
    window.NextVoice();
    ASSERT_EQ(window.VoiceIndex(), n);
  }
  window.NextVoice();
  EXPECT_EQ(window.VoiceIndex(), 0) << "after the last voice the first comes again";
  window.ReadAloud();
  const std::vector<int16_t> first_voice = NewSpeech();
  EXPECT_FALSE(first_voice.empty());
  EXPECT_NE(first_voice, second_voice);

  window.NextVoice();
  EXPECT_EQ(window.VoiceIndex(), 1);
  EXPECT_TRUE(presenter.questions.empty());
}

TEST_F(ReadAloudTest, WithoutAWorkingEngineStartUpGoesOnAndReadingAloudSaysWhy) {
  // Made after the fixture's ScopedEnv and ended before it, so for this test speech points into a
  // folder that does not exist; the engine fails to start, yet the window still shows slot 1.
  utiltest::ScopedEnv unwritable{"KXB_SPEECH_WAV", dir / "missing-folder/speech.wav"};
  app::MainWindow& window = StartSpeaking();
  EXPECT_FALSE(window.Voice().Initialised());
  EXPECT_FALSE(window.SpeechStartFailure().empty());
  EXPECT_TRUE(window.SlotShown(1)) << "start-up went on";
  EXPECT_TRUE(presenter.messages.empty()) << "nothing is said until reading is asked for";

  Current().selection = "words";
  window.ReadAloud();
  // The failure is reported only when reading aloud or NextVoice is asked for, one message each
  // time.
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_NE(presenter.messages[0].text.find("Reading aloud is not available"), std::string::npos);
  window.NextVoice();
  EXPECT_EQ(presenter.messages.size(), 2u);
  EXPECT_TRUE(presenter.questions.empty());
}

TEST_F(ReadAloudTest, WithoutASoundDeviceOneMessageSaysSo) {
  // Removing the variable sends speech to a sound device; the test goes on only where
  // MissingSoundDeviceReason finds none.
  utiltest::ScopedEnv to_device{"KXB_SPEECH_WAV", std::nullopt};
  if (host::MissingSoundDeviceReason().empty()) GTEST_SKIP() << "this machine has sound";
  app::MainWindow& window = StartSpeaking();
  Current().selection = "words";
  window.ReadAloud();
  ASSERT_EQ(presenter.messages.size(), 1u);
  const std::string& text = presenter.messages[0].text;
  EXPECT_NE(text.find("no sound device"), std::string::npos) << text;
  // The advice to write a file is given once, and the sentence ends cleanly.
  EXPECT_EQ(text.find("KXB_SPEECH_WAV"), text.rfind("KXB_SPEECH_WAV")) << text;
  // No ".)." sequence may appear anywhere in the message.
  EXPECT_EQ(text.find(".)."), std::string::npos) << text;
  EXPECT_TRUE(presenter.questions.empty());
  EXPECT_TRUE(prompt_captions.empty());
}

}  // namespace
