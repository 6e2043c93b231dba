// When the engine cannot show a page as asked: a crashed page process, a certificate nobody
// vouches for, a server asking for a password, and the prompts a silent browser refuses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <gtkmm/entry.h>
#include <unistd.h>

#include "app/auth_dialog.h"
#include "support/close_window.h"
#include "support/engine_fixture.h"
#include "support/http_server.h"
#include "support/page_click.h"
#include "tools/session.h"

namespace {

using testsupport::CloseWindow;
using testsupport::EngineWindowTest;
using testsupport::HttpServer;
using testsupport::WaitUntil;

// Null when the tab's browser is not a WebKitBrowser; the result goes straight to the WebKit
// calls.
WebKitWebView* ViewOf(app::MainWindow& form, int slot) {
  auto* browser = dynamic_cast<host::WebKitBrowser*>(&form.TabAt(slot).Browser());
  return browser ? browser->View() : nullptr;
}

bool TitleHas(app::MainWindow& form, int slot, const std::string& part) {
  return form.TabAt(slot).Title().find(part) != std::string::npos;
}

// Clicks the element with this id in the page shown in the tab at slot.
bool ClickElement(app::MainWindow& form, int slot, const std::string& id) {
  return testsupport::ClickElement(form.TabAt(slot).Browser(), id);
}

TEST_F(EngineWindowTest, AKilledPageProcessShowsAnErrorPageAndReloadBringsThePageBack) {
  HttpServer server;
  // Fields in order: status, content type, body, delay in milliseconds, extra headers.
  server.Route("/page", {200, "text/html", "<title>Alive</title><p>here</p>", 0, {}});
  app::MainWindow& form = Start({server.Url("/page")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Alive"; }));

  // Killing the tab's web process stands in for a crash of the page process.
  webkit_web_view_terminate_web_process(ViewOf(form, 1));
  ASSERT_TRUE(WaitUntil([&] { return TitleHas(form, 1, "page crashed"); })) << form.TabAt(1).Title();
  EXPECT_TRUE(form.get_visible());
  // The tab keeps the address of the page that crashed, so the error page's reload goes back to
  // it.
  EXPECT_EQ(form.TabAt(1).Browser().LocationURL(), server.Url("/page"));
  // Waiting for the error page to finish loading makes sure its reload element exists before it is
  // clicked.
  ASSERT_TRUE(WaitUntil([&] { return !form.TabAt(1).Browser().Busy(); }));

  ASSERT_TRUE(ClickElement(form, 1, "reload"));
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Alive"; })) << form.TabAt(1).Title();
  // The body text proves the page itself came back and not just its title.
  EXPECT_EQ(form.TabAt(1).Browser().RunScript("document.body.textContent"), "here");
}

// A loopback address where nothing listens: the connection is refused at once.
std::string RefusingAddress() {
  // The address is zero-initialised, so the socket binds to port 0 and the system picks a free
  // loopback port, which getsockname then reads back.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);  // bound but never listening, then closed: nothing answers there
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/gone";
}

// A failed load shows its address in four places: the tab title, the window caption, the tab
// caption padded with one space on each side, and the saved session.
TEST_F(EngineWindowTest, AFailedLoadShowsItsAddressAsTitleInTheTabTheCaptionAndTheSession) {
  app::MainWindow& form = Start({Page("before.html", "Before")});
  ASSERT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - Before"; }));
  const std::string gone = RefusingAddress();
  // The address is typed into the box and sent as a user would send it, not passed to Navigate.
  form.Ui().AddressBox.get_entry()->set_text(gone);
  form.GoToTypedAddress();
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == gone; })) << form.TabAt(1).Title();
  EXPECT_FALSE(form.TabAt(1).Browser().LoadError().empty());
  EXPECT_EQ(form.get_title(), "KX Browser - " + gone);
  EXPECT_EQ(form.Ui().Tabs.Caption(1), " " + gone + " ");
  ASSERT_TRUE(CloseWindow(form));
  // The session file is read after CloseWindow, and the close is what writes it.
  const tools::Session session = tools::ParseSession(utiltest::ReadBytes(dir / "kxbrowser.url"));
  ASSERT_EQ(session.tabs.size(), 1u);
  EXPECT_EQ(session.tabs[0].url, gone);
  EXPECT_EQ(session.tabs[0].title, gone);
}

TEST_F(EngineWindowTest, ACrashInOneTabLeavesTheOtherTabsWorking) {
  app::MainWindow& form = Start({Page("one.html", "One")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "One"; }));
  form.OpenInNewTab(Page("two.html", "Two"));
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(2).Title() == "Two"; }));
  // Only the second tab's process is killed; the first tab must still run scripts.
  webkit_web_view_terminate_web_process(ViewOf(form, 2));
  ASSERT_TRUE(WaitUntil([&] { return TitleHas(form, 2, "page crashed"); }));
  EXPECT_EQ(form.TabAt(1).Browser().RunScript("document.title"), "One");
}

TEST_F(EngineWindowTest, AnUntrustedCertificateGivesAnErrorPageUntilTheUserProceeds) {
  testsupport::HttpServer server(testsupport::HttpServer::Transport::Tls);
  // Only the body is given; the other fields keep their defaults.
  server.Route("/", {.body = "<html><head><title>Secret Page</title></head><body>inside</body></html>"});
  app::MainWindow& form = Start({server.Url("/")});
  ASSERT_TRUE(WaitUntil([&] { return TitleHas(form, 1, "certificate not valid"); }))
      << form.TabAt(1).Title();
  ASSERT_TRUE(WaitUntil([&] { return !form.TabAt(1).Browser().Busy(); }));
  const std::optional<std::string> text = form.TabAt(1).Browser().RunScript("document.body.innerText");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("not signed by an authority this computer trusts"), std::string::npos) << *text;
  EXPECT_NE(text->find("Proceed to 127.0.0.1"), std::string::npos) << *text;
  // No request reached the server before the user chose to proceed.
  EXPECT_TRUE(server.Requests().empty());

  ASSERT_TRUE(ClickElement(form, 1, "proceed"));
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Secret Page"; })) << form.TabAt(1).Title();
  EXPECT_EQ(form.TabAt(1).Browser().RunScript("document.body.textContent"), "inside");
}

// silent is the state of the silent checkbox, answer is what the prompt returns (nullopt cancels),
// questions is the expected number of prompt calls, and title is the tab title once the load ends.
struct AuthCase {
  bool silent;
  std::optional<host::BrowserControl::Credentials> answer;
  int questions;
  const char* title;
};

class AuthenticationTest : public EngineWindowTest,
                           public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AuthenticationTest, AServerAskingForAPasswordIsAnsweredFromTheDialogUnlessSilent) {
  const AuthCase& c = GetParam();
  HttpServer server;
  // "kx:secret" in Base64; the server wants exactly that.
  HttpServer::Response ask{401, "text/html", "<title>Refused</title>", 0,
                           {{"WWW-Authenticate", "Basic realm=\"Staff\""}}};
  server.Route("/private", ask);
  app::MainWindow& form = Start({Page("start.html", "Start")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Start"; }));
  // The silent checkbox is set and then applied through ApplySilent.
  form.Ui().SilentCheck.set_active(c.silent);
  form.ApplySilent();
  std::vector<std::string> asked;
  // Each call records "host realm". When the prompt answers, the route is switched to a 200 page
  // before returning, so the request sent again after the answer gets Welcome.
  form.SetCredentialsPrompt([&](const std::string& host, const std::string& realm) {
    asked.push_back(host + " " + realm);
    if (c.answer) server.Route("/private", {200, "text/html", "<title>Welcome</title>", 0, {}});
    return c.answer;
  });
  form.TabAt(1).Browser().Navigate(server.Url("/private"));
  // A cancelled request ends the load: the page before it stays.
  ASSERT_TRUE(WaitUntil([&] {
    // Waits until a request has reached the server, the load has ended, and the title matches the
    // expected one.
    return !server.Requests().empty() && !form.TabAt(1).Browser().Busy() && form.TabAt(1).Title() == c.title;
  })) << form.TabAt(1).Title();
  ASSERT_EQ(static_cast<int>(asked.size()), c.questions);
  if (c.questions > 0) {
    // The host comes from the loopback address and the realm from the WWW-Authenticate header.
    EXPECT_EQ(asked[0], "127.0.0.1 Staff");
  }
}

// The program's own password dialog, once it is on screen.
app::CredentialsDialog* CredentialsDialogOnScreen() {
  // Returns the first mapped CredentialsDialog among the top-level windows, or null.
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<app::CredentialsDialog*>(window);
    if (dialog && dialog->get_mapped()) return dialog;
  }
  return nullptr;
}

// The dialog's entry of this name.
Gtk::Entry* EntryNamed(Gtk::Container& within, const std::string& name) {
  for (Gtk::Widget* child : within.get_children()) {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(child); entry && entry->get_name() == name) return entry;
    if (auto* container = dynamic_cast<Gtk::Container*>(child)) {
      if (Gtk::Entry* found = EntryNamed(*container, name)) return found;
    }
  }
  return nullptr;
}

TEST_F(EngineWindowTest, WhileThePasswordDialogIsOpenTheWindowGoesOnAndThePageWaitsForTheAnswer) {
  HttpServer server;
  server.Route("/private", {401, "text/html", "<title>Refused</title>", 0,
                            {{"WWW-Authenticate", "Basic realm=\"Staff\""}}});
  app::MainWindow& form = Start({Page("start.html", "Start")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Start"; }));
  // Silent mode is off and no prompt is installed, so the program's own dialog appears.
  form.Ui().SilentCheck.set_active(false);
  form.ApplySilent();
  form.TabAt(1).Browser().Navigate(server.Url("/private"));
  app::CredentialsDialog* dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = CredentialsDialogOnScreen()) != nullptr; }));

  // No loop of the dialog's own holds the window: a tab opens and loads meanwhile.
  form.OpenInNewTab(Page("meanwhile.html", "Meanwhile"));
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(2).Title() == "Meanwhile"; }));

  // The route is switched before OK, so the request sent again with the answer gets the 200 page.
  server.Route("/private", {200, "text/html", "<title>Welcome</title>", 0, {}});
  EntryNamed(*dialog, "user")->set_text("kx");
  EntryNamed(*dialog, "password")->set_text("secret");
  dialog->response(Gtk::RESPONSE_OK);
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Welcome"; })) << form.TabAt(1).Title();
  EXPECT_TRUE(WaitUntil([] { return CredentialsDialogOnScreen() == nullptr; }));
}

// The three cases: answered gives Welcome after one question; cancelled keeps Start after one
// question; silent asks nothing and keeps Start even though an answer was available.
INSTANTIATE_TEST_SUITE_P(
    Answers, AuthenticationTest,
    ::testing::Values(AuthCase{false, host::BrowserControl::Credentials{"kx", "secret"}, 1, "Welcome"},
                      AuthCase{false, std::nullopt, 1, "Start"},
                      AuthCase{true, host::BrowserControl::Credentials{"kx", "secret"}, 0,
                               "Start"}));

TEST_F(EngineWindowTest, ASilentBrowserRefusesFileChoosersAndPermissionPrompts) {
  app::MainWindow& form = Start({Page("ask.html", "Ask", "<input type=file id=file>")});
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Ask"; }));
  form.Ui().SilentCheck.set_active(true);
  form.ApplySilent();
  // Asked for: seen by a hook before any handler; shown: reached a handler after ours.
  static int asked = 0, shown = 0;
  asked = shown = 0;
  const guint signal = g_signal_lookup("run-file-chooser", WEBKIT_TYPE_WEB_VIEW);
  // An emission hook runs for every emission of this signal on any web view, before the handlers;
  // returning TRUE keeps the hook installed.
  const gulong hook = g_signal_add_emission_hook(
      signal, 0, [](GSignalInvocationHint*, guint, const GValue*, gpointer) -> gboolean {
        ++asked;
        return TRUE;
      },
      nullptr, nullptr);
  // The handler is connected after, so it is reached only if no earlier handler stopped the
  // emission. The unary plus turns the lambda into a function pointer for G_CALLBACK.
  g_signal_connect_after(ViewOf(form, 1), "run-file-chooser",
                         G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest*, gpointer) {
                           ++shown;
                           return FALSE;
                         }),
                         nullptr);
  ASSERT_TRUE(ClickElement(form, 1, "file"));
  EXPECT_TRUE(WaitUntil([&] { return asked > 0; }));
  // Removed at once, since the hook is global to the signal and would go on counting.
  g_signal_remove_emission_hook(signal, hook);
  EXPECT_EQ(shown, 0);

  // The script ends with 1 so that its own result is a plain number; the page reports the outcome
  // through its title.
  form.TabAt(1).Browser().RunScript(
      "navigator.geolocation.getCurrentPosition(()=>{document.title='Allowed'},"
      "e=>{document.title='Denied '+e.code});1");
  EXPECT_TRUE(WaitUntil([&] { return TitleHas(form, 1, "Denied"); })) << form.TabAt(1).Title();
}

}  // namespace
