// Faults the program survives without losing what it had saved: a crash in the middle of saving
// the session, a hundred tabs closed and started again, a page process killed while its page
// loads, and a full disk under the program's folder.
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tools/session.h"
#include "support/close_window.h"
#include "support/engine_fixture.h"
#include "support/http_server.h"
#include "support/program_run.h"
#include "util/atomic_file.h"

// Xlib last: its macros clash with names in the toolkit and test headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using testsupport::CloseWindow;
using testsupport::EngineWindowTest;
using testsupport::HttpServer;
using testsupport::ProgramRun;
using testsupport::WaitUntil;

const std::string kDot = "\xC2\xB7";

// Files in folder whose names start with prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// The processes whose parent is this process and whose command name is name.
std::vector<pid_t> ChildProcessesNamed(const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    // The kernel keeps the first 15 characters of a command name.
    if (parent == getpid() && line.substr(open + 1, close - open - 1) == name.substr(0, 15)) {
      found.push_back(std::stoi(pid));
    }
  }
  return found;
}

// Asks every top-level window whose caption starts with prefix to close, as a window manager's
// close button does; false when there is none.
bool RequestWindowClose(const std::string& prefix) {
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) return false;
  Display* d = display.get();
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  bool sent = false;
  for (unsigned i = 0; i < count; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], net_name, 0, 4096, False, utf8, &type, &format, &items,
                           &after, &data) != Success || !data) {
      continue;
    }
    const std::string title(reinterpret_cast<char*>(data), items);
    XFree(data);
    if (title.rfind(prefix, 0) != 0) continue;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = children[i];
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, children[i], False, NoEventMask, &event);
    sent = true;
  }
  if (children) XFree(children);
  XFlush(d);
  return sent;
}

bool AnyTitleIs(const std::string& wanted) {
  for (const std::string& title : testsupport::TopLevelWindowTitles()) {
    if (title == wanted) return true;
  }
  return false;
}

// A small tmpfs mounted over a folder for the test's lifetime.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + size + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes a file until the disk has no room left; true when it ran out of room.
  bool Fill() const {
    std::FILE* file = std::fopen((folder_ + "/filler").c_str(), "wb");
    if (!file) return false;
    const std::string block(4096, 'f');
    bool full = false;
    while (!full) {
      full = std::fwrite(block.data(), 1, block.size(), file) < block.size() || std::fflush(file) != 0;
    }
    const int reason = errno;
    std::fclose(file);
    return reason == ENOSPC;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(EngineWindowTest, AProgramKilledBetweenWritingAndRenamingLeavesTheOldSessionIntact) {
  const std::string old_session = "old" + kDot + "0,0,640,480\r\nhttp://old.test/" + kDot + "Old" +
                                  kDot + "0\r\n\r\nhttp://third.test/" + kDot + "Third" + kDot + "5";
  utiltest::WriteBytes(dir / "kxbrowser.url", old_session);
  app::MainWindow& form = Start({Page("new.html", "New")});
  // Only the saves under test write the file: none while the program runs.
  form.Session().StopSavingWhileRunning();
  ASSERT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - New"; }));
  form.Session().SaveNow();
  const std::string new_session = utiltest::ReadBytes(form.SessionFile());
  utiltest::WriteBytes(dir / "kxbrowser.url", old_session);
  ASSERT_NE(new_session, old_session);

  // The save runs in a child that is killed at the moment the new file is complete but not yet
  // in place, as a crash or power cut there would end it.
  const pid_t child = fork();
  if (child == 0) {
    util::SetBeforeRenameHookForTesting([](const std::string&) {
      ::kill(::getpid(), SIGKILL);
      return false;
    });
    util::ReplaceFileAtomically(form.SessionFile(), new_session);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  EXPECT_EQ(utiltest::ReadBytes(form.SessionFile()), old_session);
  const auto leftovers = FilesStartingWith(dir.path(), "kxbrowser.url.");
  ASSERT_EQ(leftovers.size(), 1u);  // the new session was written whole before the kill
  EXPECT_EQ(utiltest::ReadBytes(leftovers[0]), new_session);
  const tools::Session read = tools::ParseSession(utiltest::ReadBytes(form.SessionFile()));
  ASSERT_EQ(read.tabs.size(), 2u);
  EXPECT_EQ(read.tabs[1].url, "http://third.test/");

  // The next save, the leftover notwithstanding, puts the new session in place.
  ASSERT_TRUE(CloseWindow(form));
  EXPECT_NE(utiltest::ReadBytes(form.SessionFile()).find("New"), std::string::npos);
  EXPECT_TRUE(presenter.messages.empty());
}

TEST_F(EngineWindowTest, AWebProcessKilledWhileItsPageLoadsShowsTheErrorPageAndTheTabLoadsAgain) {
  HttpServer server;
  server.Route("/slow", {200, "text/html", "<title>Slow</title><p>at last</p>", 10000, {}});
  server.Route("/quick", {200, "text/html", "<title>Quick</title><p>here</p>", 0, {}});
  app::MainWindow& form = Start({server.Url("/slow")});
  // The headers have come, the body has not: the page is loading in its process.
  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Browser().Busy() && !server.Requests().empty(); }));
  std::vector<pid_t> processes;
  ASSERT_TRUE(WaitUntil([&] {
    processes = ChildProcessesNamed("WebKitWebProcess");
    return !processes.empty();
  }));
  for (pid_t pid : processes) ::kill(pid, SIGKILL);

  ASSERT_TRUE(WaitUntil([&] { return form.TabAt(1).Title().find("page crashed") != std::string::npos; }))
      << form.TabAt(1).Title();
  EXPECT_TRUE(form.get_visible());
  ASSERT_TRUE(WaitUntil([&] { return !form.TabAt(1).Browser().Busy(); }));

  form.TabAt(1).Browser().Navigate(server.Url("/quick"));
  EXPECT_TRUE(WaitUntil([&] { return form.TabAt(1).Title() == "Quick"; })) << form.TabAt(1).Title();
  EXPECT_EQ(form.TabAt(1).Browser().RunScript("document.body.textContent"), "here");
}

TEST_F(EngineWindowTest, AFullDiskMakesSavingFailWithAMessageAndLeavesTheOldFilesReadable) {
  SmallDisk disk(dir / "disk", "512k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  const std::string folder = dir / "disk";
  util::SetExecutablePathForTesting(folder + "/kxbrowser");
  const std::string old_session =
      "old" + kDot + "0,0,640,480\r\nhttp://old.test/" + kDot + "Old" + kDot + "0";
  utiltest::WriteBytes(folder + "/kxbrowser.url", old_session);
  app::MainWindow& form = Start({Page("page.html", "Page")});
  ASSERT_TRUE(WaitUntil([&] { return form.get_title() == "KX Browser - Page"; }));
  std::string history;
  ASSERT_TRUE(WaitUntil([&] {
    history = utiltest::ReadBytes(folder + "/kxbrowser.html");
    return history.find("page.html") != std::string::npos;
  }));

  ASSERT_TRUE(disk.Fill());
  // The session saved while running (or the old one, if no save came yet): nothing can
  // change it once the disk is full.
  const std::string last_saved = utiltest::ReadBytes(folder + "/kxbrowser.url");
  ASSERT_TRUE(last_saved == old_session ||
              std::count(last_saved.begin(), last_saved.end(), '\n') == 100)
      << last_saved;
  ASSERT_TRUE(CloseWindow(form));  // closing still closes

  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_NE(presenter.messages[0].text.find("Could not Open " + folder + "/kxbrowser.url"),
            std::string::npos)
      << presenter.messages[0].text;
  EXPECT_NE(presenter.messages[0].text.find(std::strerror(ENOSPC)), std::string::npos)
      << presenter.messages[0].text;
  EXPECT_EQ(utiltest::ReadBytes(folder + "/kxbrowser.url"), last_saved);
  EXPECT_EQ(utiltest::ReadBytes(folder + "/kxbrowser.html"), history);
  EXPECT_TRUE(FilesStartingWith(folder, "kxbrowser.url.").empty());  // no half-written leftover
  this->form.reset();  // before the disk goes
}

TEST(ProgramFaults, TabsOpenedBeforeAKillAreBackAtTheNextStart) {
  HttpServer server;
  const std::vector<std::string> names = {"One", "Two", "Three"};
  for (const std::string& name : names) {
    server.Route("/" + name, {200, "text/html", "<title>" + name + "</title><p>" + name, 0, {}});
  }
  utiltest::TempDir dir;
  const std::string session_file = dir / "kxbrowser.url";
  const auto saved_tabs = [&] {
    std::vector<std::string> urls;
    for (const auto& tab : tools::ParseSession(utiltest::ReadBytes(session_file)).tabs) {
      urls.push_back(tab.url);
    }
    return urls;
  };
  const std::vector<std::string> expected = {server.Url("/One"), server.Url("/Two"),
                                             server.Url("/Three")};
  {
    ProgramRun browser(dir.path(), {server.Url("/One")});
    ASSERT_TRUE(WaitUntil([] { return AnyTitleIs("KX Browser - One"); }, 60000));
    for (const char* later_page : {"/Two", "/Three"}) {
      ProgramRun later(dir.path(), {server.Url(later_page)});
      ASSERT_EQ(later.WaitForExit(60000), 0) << later_page;
    }
    ASSERT_TRUE(WaitUntil([] { return AnyTitleIs("KX Browser - Three"); }, 60000));
    // Saved while running, a moment after the change.
    EXPECT_TRUE(WaitUntil([&] { return saved_tabs() == expected; }, 10000))
        << ::testing::PrintToString(saved_tabs());
    ASSERT_EQ(::kill(browser.pid(), SIGKILL), 0);
    browser.WaitForExit(30000);
  }
  ASSERT_EQ(saved_tabs(), expected);
  EXPECT_TRUE(FilesStartingWith(dir.path(), "kxbrowser.url.").empty());

  // Started again: the tabs are back, and the close writes them all.
  ProgramRun browser(dir.path(), {});
  ASSERT_TRUE(WaitUntil([] {
    for (const std::string& title : testsupport::TopLevelWindowTitles()) {
      if (title.rfind("KX Browser - ", 0) == 0 && title != "KX Browser - ") return true;
    }
    return false;
  }, 60000));
  ASSERT_TRUE(RequestWindowClose("KX Browser"));
  ASSERT_EQ(browser.WaitForExit(60000), 0);
  EXPECT_EQ(saved_tabs(), expected);
}

TEST(ProgramFaults, TheDisplayGoingAwayAtLogoutKeepsTheLastMomentOfTheSession) {
  HttpServer server;
  for (const std::string name : {"One", "Two", "Three"}) {
    server.Route("/" + name, {200, "text/html", "<title>" + name + "</title><p>" + name, 0, {}});
  }
  testsupport::OwnDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no virtual X server";
  const auto shows = [&](const std::string& wanted) {
    for (const std::string& title : testsupport::TopLevelWindowTitles(display.Name().c_str())) {
      if (title == wanted) return true;
    }
    return false;
  };
  utiltest::TempDir dir;
  const auto saved = [&] {
    std::vector<std::string> tabs;
    for (const auto& tab : tools::ParseSession(utiltest::ReadBytes(dir / "kxbrowser.url")).tabs) {
      tabs.push_back(tab.url + " " + tab.title);
    }
    return tabs;
  };
  ProgramRun browser(dir.path(), {server.Url("/One")}, {"DISPLAY=" + display.Name()});
  ASSERT_TRUE(WaitUntil([&] { return shows("KX Browser - One"); }, 60000));
  ASSERT_TRUE(WaitUntil([&] { return saved().size() == 1; }, 10000));
  for (const char* later_page : {"/Two", "/Three"}) {
    ProgramRun later(dir.path(), {server.Url(later_page)});
    ASSERT_EQ(later.WaitForExit(60000), 0) << later_page;
  }
  ASSERT_TRUE(WaitUntil([&] { return shows("KX Browser - Three"); }, 60000));
  // At once: the newest tab's title is a moment old, and the running saves wait a second.
  display.Stop();
  EXPECT_NE(browser.WaitForExit(30000), -1) << "still running without its display";
  const std::vector<std::string> tabs = saved();
  ASSERT_EQ(tabs.size(), 3u) << ::testing::PrintToString(tabs);
  EXPECT_EQ(tabs[0], server.Url("/One") + " One");
  EXPECT_EQ(tabs[2], server.Url("/Three") + " Three");
  EXPECT_TRUE(FilesStartingWith(dir.path(), "kxbrowser.url.").empty());
}

TEST(ProgramFaults, OneHundredTabsFromALoopbackServerAreAllRestoredAtTheNextStart) {
  HttpServer server;
  for (int n = 1; n <= 100; ++n) {
    server.Route("/tab" + std::to_string(n),
                 {200, "text/html", "<title>Tab " + std::to_string(n) + "</title><p>" +
                                        std::to_string(n) + "</p>", 0, {}});
  }
  utiltest::TempDir dir;
  const std::string session_file = dir / "kxbrowser.url";
  {
    ProgramRun browser(dir.path(), {server.Url("/tab1")});
    ASSERT_TRUE(WaitUntil([] { return AnyTitleIs("KX Browser - Tab 1"); }, 60000));
    for (int n = 2; n <= 100; ++n) {  // each later start hands its address to the running one
      ProgramRun later(dir.path(), {server.Url("/tab" + std::to_string(n))});
      ASSERT_EQ(later.WaitForExit(60000), 0) << n;
    }
    // The tab opened last is shown; the others may still be loading when the window closes.
    ASSERT_TRUE(WaitUntil([] { return AnyTitleIs("KX Browser - Tab 100"); }, 180000));
    ASSERT_TRUE(RequestWindowClose("KX Browser"));
    ASSERT_EQ(browser.WaitForExit(60000), 0);
  }
  const tools::Session saved = tools::ParseSession(utiltest::ReadBytes(session_file));
  ASSERT_EQ(saved.tabs.size(), 100u);
  for (int n = 1; n <= 100; ++n) {
    EXPECT_EQ(saved.tabs[n - 1].url, server.Url("/tab" + std::to_string(n))) << n;
  }

  // Started again without an address: every tab comes back, and closing saves them all again.
  {
    ProgramRun browser(dir.path(), {});
    ASSERT_TRUE(WaitUntil([] {
      for (const std::string& title : testsupport::TopLevelWindowTitles()) {
        if (title.rfind("KX Browser - Tab", 0) == 0) return true;
      }
      return false;
    }, 60000));
    ASSERT_TRUE(RequestWindowClose("KX Browser"));
    ASSERT_EQ(browser.WaitForExit(60000), 0);
  }
  const tools::Session restored = tools::ParseSession(utiltest::ReadBytes(session_file));
  ASSERT_EQ(restored.tabs.size(), 100u);
  for (int n = 1; n <= 100; ++n) {
    EXPECT_EQ(restored.tabs[n - 1].slot, saved.tabs[n - 1].slot) << n;
    EXPECT_EQ(restored.tabs[n - 1].url, saved.tabs[n - 1].url) << n;
    EXPECT_EQ(restored.tabs[n - 1].title, saved.tabs[n - 1].title) << n;
  }
}

}  // namespace
