// The hand-over socket of a running browser: only its own user's starts may open addresses in
// it, never script, and no number of idle connections stops it.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "support/program_run.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"

namespace {

using testsupport::WaitUntil;

constexpr uid_t kNobody = 65534;

// A connection to the browser's abstract socket; -1 when it cannot be made.
int Connect(const std::string& folder) {
  const std::string name = app::HandOverSocketName(folder);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(name.begin(), name.end(), address.sun_path + 1);  // abstract: a leading zero byte
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A process of another user (nobody) that hands over one address, then holds idle connections
// until it is killed. Its pid; it exits with 2 when it could not connect.
pid_t StartForeignClient(const std::string& folder, const std::string& address, int idle) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0) {
    _exit(3);
  }
  const int fd = Connect(folder);
  if (fd < 0) _exit(2);
  // The browser may refuse the connection before the address is written: that write then fails,
  // and must not end the client.
  signal(SIGPIPE, SIG_IGN);
  const std::string message = address + "\n";
  (void)!write(fd, message.data(), message.size());
  close(fd);
  for (int i = 0; i < idle; ++i) Connect(folder);
  pause();
  _exit(0);
}

bool TitleSeen(const std::string& title) {
  const auto titles = testsupport::TopLevelWindowTitles();
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

class HandOver : public ::testing::Test {
 protected:
  // Starts the browser on a first page and waits for it.
  void StartBrowser() {
    program_ = std::make_unique<testsupport::ProgramRun>(dir.path(), std::vector{Page("one", "First Start")});
    ASSERT_TRUE(WaitUntil([] { return TitleSeen("KX Browser - First Start"); }, 60000))
        << utiltest::ReadBytes(program_->stderr_path());
  }
  std::string Page(const std::string& name, const std::string& title) {
    utiltest::WriteBytes(dir / (name + ".html"),
                         "<html><head><title>" + title + "</title></head><body></body></html>");
    return dir / (name + ".html");
  }
  // Hands the address over as a second start would; waits for that start to end.
  void SecondStart(const std::string& address) {
    testsupport::ProgramRun second(dir.path(), {address});
    EXPECT_EQ(second.WaitForExit(30000), 0) << address;
  }
  // Waits for the window to show this page, noting every title seen on the way.
  bool WaitForTitle(const std::string& title) {
    return WaitUntil(
        [&] {
          for (const auto& seen : testsupport::TopLevelWindowTitles()) titles_seen.push_back(seen);
          return TitleSeen("KX Browser - " + title);
        },
        60000);
  }
  bool Seen(const std::string& title) const {
    return std::find(titles_seen.begin(), titles_seen.end(), "KX Browser - " + title) !=
           titles_seen.end();
  }
  std::string Log() { return utiltest::ReadBytes(dir / "vurivuvovu_msgs.log"); }

  utiltest::TempDir dir;
  std::unique_ptr<testsupport::ProgramRun> program_;
  std::vector<std::string> titles_seen;
};

TEST_F(HandOver, AnotherUsersAddressIsRefusedAndLoggedAndTheBrowserGoesOn) {
  if (getuid() != 0) GTEST_SKIP() << "connecting as another user needs the tests to run as root";
  StartBrowser();
  const pid_t foreign = StartForeignClient(dir.path(), "file://" + Page("stolen", "Stolen Page"), 40);

  EXPECT_TRUE(WaitUntil([&] { return Log().find("Refused a hand-over from user 65534") != std::string::npos; }, 30000))
      << Log();
  SecondStart(Page("two", "Second Start"));  // this user's start still gets through
  EXPECT_TRUE(WaitForTitle("Second Start"));
  EXPECT_FALSE(Seen("Stolen Page"));
  EXPECT_TRUE(program_->Running());

  int status = 0;
  EXPECT_EQ(waitpid(foreign, &status, WNOHANG), 0) << "the other user's client could not connect";
  kill(foreign, SIGKILL);
  waitpid(foreign, &status, 0);
}

TEST_F(HandOver, ThisUsersScriptAndDataAddressesAreRefusedToo) {
  StartBrowser();
  SecondStart("javascript:document.title='Injected'");
  SecondStart("data:text/html,<title>Inline Page</title>");
  SecondStart(Page("three", "Third Start"));
  EXPECT_TRUE(WaitForTitle("Third Start"));
  EXPECT_FALSE(Seen("Injected"));
  EXPECT_FALSE(Seen("Inline Page"));
  EXPECT_TRUE(WaitUntil([&] { return Log().find("Did not open \"data:") != std::string::npos; }, 10000)) << Log();
  EXPECT_NE(Log().find("Did not open \"javascript:"), std::string::npos) << Log();
}

TEST_F(HandOver, AFloodOfIdleConnectionsNeitherShutsOutAStartNorHoldsUpTheClose) {
  StartBrowser();
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(Connect(dir.path()));
  EXPECT_EQ(std::count(idle.begin(), idle.end(), -1), 0);

  SecondStart(Page("four", "Fourth Start"));
  ASSERT_TRUE(WaitForTitle("Fourth Start"));
  ASSERT_TRUE(testsupport::CloseTopLevelWindow("KX Browser - Fourth Start"));
  EXPECT_EQ(program_->WaitForExit(10000), 0);
  for (const int fd : idle) close(fd);
}

}  // namespace
