// Search and look-up of text selected in a real page, with the look-up services on a loopback
// server of the test's own.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/find_bar.h"
#include "app/main_window.h"
#include "host/webkit_browser.h"
#include "support/recording_presenter.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"
#include "util/launch.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

using testsupport::WaitUntil;

// A tiny HTTP server on 127.0.0.1 that records each request line and answers with a small page.
class LoopbackServer {
 public:
  LoopbackServer() {
    service_ = g_threaded_socket_service_new(4);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* effective = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr);
    if (effective) {
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
      g_object_unref(effective);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    g_signal_connect(service_, "run", G_CALLBACK(&LoopbackServer::Serve), this);
    g_socket_service_start(service_);
  }
  ~LoopbackServer() {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  bool Received(const std::string& line) {
    const auto all = Requests();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

 private:
  // Runs in a worker thread of the service, one connection at a time per thread.
  static gboolean Serve(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                        gpointer self) {
    auto& server = *static_cast<LoopbackServer*>(self);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    {
      std::lock_guard lock(server.mutex_);
      server.requests_.push_back(request.substr(0, request.find("\r\n")));
    }
    const std::string body = "<html><head><title>Looked Up</title></head><body>ok</body></html>";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return FALSE;
  }

  GSocketService* service_ = nullptr;
  guint16 port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

class RecordingLauncher : public util::Launcher {
 public:
  RecordingLauncher() { util::SetLauncherForTesting(this); }
  ~RecordingLauncher() override { util::SetLauncherForTesting(nullptr); }
  int RunCommand(const std::string& command_line) override {
    launched.push_back(command_line);
    return 1;
  }
  void OpenWithDefault(const std::string& target) override { launched.push_back(target); }
  std::vector<std::string> launched;
};

std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

constexpr const char* kSelectWords =
    "(function() { var range = document.createRange();"
    " range.selectNodeContents(document.getElementById('words'));"
    " var selection = window.getSelection(); selection.removeAllRanges();"
    " selection.addRange(range); return selection.toString(); })()";

class LookupSelectionTest : public ::testing::Test {
 protected:
  LookupSelectionTest() {
    util::SetExecutablePathForTesting(dir / "kxbrowser");
    util::LibraryStartup();
    utiltest::WriteBytes(dir / "page.html",
                         "<html><head><title>Words</title></head><body>"
                         "<p id='words'>alpha beta&amp;gamma  </p><p>other text</p>"
                         "</body></html>");
  }

  // The window on the page, the page's first tab current.
  app::TForm1& Open() {
    form = std::make_unique<app::TForm1>(host::MakeWebKitBrowser,
                                         std::vector<std::string>{dir / "page.html"});
    form->Timer5Timer();
    form->PromptForPhrase = [this](const std::string& caption, const std::string&,
                                   std::string& value) {
      prompts.push_back(caption + ": " + value);
      return false;
    };
    EXPECT_TRUE(WaitUntil([&] { return form->get_title() == "KX Browser - Words"; }));
    return *form;
  }
  // Back to the page's tab, with the words selected (or nothing).
  void SelectOnPage(bool words) {
    form->PageControl1.set_current_page(0);
    ASSERT_EQ(form->CurrentBrowser, &form->CppWebBrowser(1));
    ASSERT_TRUE(WaitUntil([&] { return !form->CurrentBrowser->Busy(); }));
    const auto selected = form->CurrentBrowser->RunScript(
        words ? kSelectWords : "window.getSelection().removeAllRanges(); 'none'");
    ASSERT_TRUE(selected.has_value());
  }

  utiltest::TempDir dir;
  testsupport::RecordingPresenter presenter;
  LoopbackServer server;
  utiltest::ScopedEnv search{"KXB_SEARCH_BASE", server.Base() + "/search?q="};
  utiltest::ScopedEnv dictionary{"KXB_DICTIONARY_BASE", server.Base() + "/dict/"};
  utiltest::ScopedEnv translate{"KXB_TRANSLATE_BASE", server.Base() + "/translate#auto|en|"};
  RecordingLauncher launcher;
  std::vector<std::string> prompts;
  std::unique_ptr<app::TForm1> form;
};

TEST_F(LookupSelectionTest, WebSearchOfTheSelectionOpensANewTabThatReachesTheSearchServer) {
  app::TForm1& window = Open();
  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("the user's clipboard");
  window.Button5Click();
  EXPECT_NE(window.CurrentBrowser, &window.CppWebBrowser(1)) << "a new tab";
  EXPECT_TRUE(WaitUntil(
      [&] { return server.Received("GET /search?q=alpha+beta%26gamma&num=100 HTTP/1.1"); }))
      << ::testing::PrintToString(server.Requests());
  EXPECT_TRUE(WaitUntil([&] { return window.get_title() == "KX Browser - Looked Up"; }));
  EXPECT_EQ(ClipboardText(), "the user's clipboard");
  EXPECT_TRUE(prompts.empty());
}

TEST_F(LookupSelectionTest, DictionaryTranslationAndLaunchUseTheSelectionAndKeepTheClipboard) {
  app::TForm1& window = Open();

  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("first clipboard text");
  window.dictbtnClick();
  EXPECT_TRUE(WaitUntil([&] { return server.Received("GET /dict/alpha+beta%26gamma HTTP/1.1"); }))
      << ::testing::PrintToString(server.Requests());
  EXPECT_EQ(ClipboardText(), "first clipboard text");

  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("second clipboard text");
  window.dictbtnContextPopup();
  host::BrowserControl* translation = window.CurrentBrowser;
  EXPECT_TRUE(WaitUntil([&] { return server.Received("GET /translate HTTP/1.1"); }))
      << ::testing::PrintToString(server.Requests());
  EXPECT_TRUE(WaitUntil([&] {
    gchar* address = g_uri_unescape_string(translation->LocationURL().c_str(), nullptr);
    const std::string text = address ? address : "";
    g_free(address);
    return text == server.Base() + "/translate#auto|en|alpha beta&gamma";
  })) << translation->LocationURL();
  EXPECT_EQ(ClipboardText(), "second clipboard text");

  SelectOnPage(true);
  Gtk::Clipboard::get()->set_text("third clipboard text");
  window.opfilContextPopup();
  EXPECT_EQ(launcher.launched, std::vector<std::string>{"alpha beta&gamma"});
  EXPECT_EQ(ClipboardText(), "third clipboard text");
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(window.LastPhrase, "alpha beta&gamma");
}

TEST_F(LookupSelectionTest, WithNothingSelectedThePromptOffersTheLastPhraseAndCancelKeepsIt) {
  app::TForm1& window = Open();
  SelectOnPage(true);
  window.opfilContextPopup();  // "alpha beta&gamma" becomes the last phrase
  ASSERT_EQ(launcher.launched.size(), 1u);

  SelectOnPage(false);
  Gtk::Clipboard::get()->set_text("still mine");
  window.Button5Click();
  EXPECT_EQ(prompts, std::vector<std::string>{"Google Search: alpha beta&gamma"});
  EXPECT_EQ(window.CurrentBrowser, &window.CppWebBrowser(1)) << "nothing opened";
  EXPECT_EQ(window.LastPhrase, "alpha beta&gamma");
  EXPECT_EQ(ClipboardText(), "still mine");

  window.dictbtnClick();
  EXPECT_EQ(prompts.back(), "Dictionary Search: alpha beta&gamma");
}

}  // namespace

namespace {

TEST_F(LookupSelectionTest, FindBarCountsTheMatchesInThePage) {
  app::TForm1& window = Open();
  SelectOnPage(false);
  window.Button5ContextPopup();
  ASSERT_NE(window.FindBar1, nullptr);
  app::FindBar& bar = *window.FindBar1;
  struct Case {
    const char* text;
    bool match_case;
    const char* shown;
  };
  const Case cases[] = {
      {"text", false, "1 match"}, {"A", false, "5 matches"}, {"ALPHA", true, "No matches"},
      {"ALPHA", false, "1 match"}, {"zzz", false, "No matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bar.MatchCase.set_active(c.match_case);
    bar.Text.set_text(c.text);
    EXPECT_TRUE(WaitUntil([&] { return bar.Matches.get_text() == c.shown; }, 10000))
        << bar.Matches.get_text();
  }
}

}  // namespace
