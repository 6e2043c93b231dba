#include "support/program_run.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace testsupport {

ProgramRun::ProgramRun(const std::string& folder, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env) {
  const std::string program = folder + "/kxbrowser";
  std::filesystem::copy_file(KX_BROWSER_EXE, program,
                             std::filesystem::copy_options::skip_existing);  // it may be running
  stderr_path_ = folder + "/stderr.txt";
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // a process group of its own: ended with everything it started
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // and ended when the test ends without ending it
    const int err = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    for (const auto& assignment : extra_env) putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid_ > 0) setpgid(pid_, pid_);  // either side may get there first
}

ProgramRun::~ProgramRun() {
  if (pid_ <= 0) return;
  if (Running()) {
    kill(-pid_, SIGTERM);
    if (WaitForExit(5000) == -1 && Running()) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  kill(-pid_, SIGKILL);  // whatever the program started and left behind (its web processes)
}

bool ProgramRun::Running() {
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int ProgramRun::WaitForExit(int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    if (!Running()) return status_;
    usleep(20 * 1000);
  }
  return -1;
}

namespace {

// Calls visit(window, title) for each of the display's top-level windows that has a title.
template <typename Visit>
void ForEachTitledWindow(Display* display, Visit visit) {
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], net_name, 0, 4096, False, utf8, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      visit(children[i], std::string(reinterpret_cast<char*>(data), items));
      XFree(data);
    }
  }
  if (children) XFree(children);
}

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

}  // namespace

std::vector<std::string> TopLevelWindowTitles(const char* display_name) {
  std::vector<std::string> titles;
  DisplayHandle display(XOpenDisplay(display_name), &XCloseDisplay);
  if (!display) return titles;
  ForEachTitledWindow(display.get(), [&](Window, const std::string& title) {
    titles.push_back(title);
  });
  return titles;
}

bool CloseTopLevelWindow(const std::string& title) {
  DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) return false;
  const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
  bool sent = false;
  ForEachTitledWindow(display.get(), [&](Window window, const std::string& found) {
    if (found != title) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
  });
  XFlush(display.get());
  return sent;
}

ScreenBounds TopLevelWindowBounds(const std::string& title, const char* display_name) {
  ScreenBounds bounds;
  DisplayHandle display(XOpenDisplay(display_name), &XCloseDisplay);
  if (!display) return bounds;
  ForEachTitledWindow(display.get(), [&](Window window, const std::string& found) {
    XWindowAttributes attributes{};
    Window child = 0;
    if (found != title || !XGetWindowAttributes(display.get(), window, &attributes)) return;
    XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0,
                          &bounds.left, &bounds.top, &child);
    bounds.width = attributes.width;
    bounds.height = attributes.height;
  });
  return bounds;
}

OwnDisplay::OwnDisplay(const std::string& screen) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(ready[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c = 0;
  while (pid_ > 0 && poll(&wait, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

void OwnDisplay::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testsupport
