// Helper of the bench scripts: times a program from its start to a window caption, waits for a
// caption, sums the memory of a process tree, and moves the pointer out of the way.
//
//   window_probe pointer                      pointer to the screen's bottom-right corner
//   window_probe startup TEXT TIMEOUT_MS -- PROGRAM ARGS...
//       starts the program in a session of its own, prints the seconds until a top-level window's
//       caption contains TEXT, then ends the program's whole process group
//   window_probe wait TEXT TIMEOUT_MS         prints the seconds until a caption contains TEXT
//   window_probe gone TEXT TIMEOUT_MS         waits until no caption contains TEXT (the windows
//                                             of a program just ended)
//   window_probe memory PID                   prints "RSS_KB PSS_KB PROCESSES" of PID and all
//                                             its descendants
//   window_probe peak INTERVAL_MS -- PROGRAM ARGS...
//       runs the program to its end, sampling the summed resident memory of its process tree
//       every INTERVAL_MS; prints "PEAK_RSS_KB" and ends with the program's exit status
//
// The probe's standard output carries its figures only: the programs it starts (and daemons they
// start, such as the accessibility registry of a D-Bus session) write theirs to standard error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// Windows come and go while we look: an error about a window that has just gone is no failure.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

DisplayPtr OpenDisplay() {
  XSetErrorHandler(IgnoreErrors);
  DisplayPtr display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "window_probe: cannot open the display\n");
    std::exit(2);
  }
  return display;
}

std::string Property(Display* display, Window window, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual, &format, &items,
                         &after, &data) == Success &&
      data) {
    text.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return text;
}

// Whether a window at or below window (two levels: a window manager may reparent) has a caption
// containing text.
bool CaptionContains(Display* display, Window window, const std::string& text, int depth) {
  static const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (depth > 0) {
    if (Property(display, window, net_name, utf8).find(text) != std::string::npos) return true;
    if (Property(display, window, XA_WM_NAME, XA_STRING).find(text) != std::string::npos) return true;
  }
  if (depth == 2) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    found = CaptionContains(display, children[i], text, depth + 1);
  }
  if (children) XFree(children);
  return found;
}

// Seconds from start until a caption contains text, or a negative number after the timeout.
double WaitForCaption(Display* display, const std::string& text, int timeout_ms, Clock::time_point start) {
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (CaptionContains(display, DefaultRootWindow(display), text, 0)) {
      return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// Whether, within the timeout, no caption contains text.
bool WaitUntilGone(Display* display, const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (CaptionContains(display, DefaultRootWindow(display), text, 0)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void PointerToCorner() {
  DisplayPtr display = OpenDisplay();
  Screen* screen = DefaultScreenOfDisplay(display.get());
  XWarpPointer(display.get(), None, RootWindowOfScreen(screen), 0, 0, 0, 0,
               WidthOfScreen(screen) - 1, HeightOfScreen(screen) - 1);
  XSync(display.get(), False);
}

std::map<pid_t, pid_t> ParentsOfAll() {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  return parents;
}

long StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = field + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  }
  return 0;
}

long RollupField(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  const std::string key = field + ":";
  for (std::string line; std::getline(rollup, line);) {
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  }
  return 0;
}

struct TreeMemory {
  long rss = 0, pss = 0;
  std::size_t processes = 0;
};

TreeMemory MemoryOfTree(pid_t root, bool with_pss) {
  const auto parents = ParentsOfAll();
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  TreeMemory memory;
  memory.processes = tree.size();
  for (pid_t pid : tree) {
    if (with_pss) {
      memory.rss += RollupField(pid, "Rss");
      memory.pss += RollupField(pid, "Pss");
    } else {
      memory.rss += StatusField(pid, "VmRSS");  // cheaper than the rollup, for sampling
    }
  }
  return memory;
}

void PrintTreeMemory(pid_t root) {
  const TreeMemory memory = MemoryOfTree(root, true);
  std::printf("%ld %ld %zu\n", memory.rss, memory.pss, memory.processes);
}

// The child's standard output goes to standard error, so that ours holds our figures only.
pid_t StartInSessionOfItsOwn(char** argv) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[0], argv);
    _exit(127);
  }
  return child;
}

int Peak(int interval_ms, char** argv) {
  const pid_t child = StartInSessionOfItsOwn(argv);
  long peak = 0;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    peak = std::max(peak, MemoryOfTree(child, false).rss);
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  kill(-child, SIGKILL);  // stragglers of the session
  std::printf("%ld\n", peak);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void EndGroup(pid_t group) {
  kill(-group, SIGTERM);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = waitpid(group, nullptr, WNOHANG) == group;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-group, SIGKILL);  // the leader if it is still there, and stragglers such as web processes
  if (!ended) waitpid(group, nullptr, 0);
}

int Startup(const std::string& text, int timeout_ms, char** argv) {
  DisplayPtr display = OpenDisplay();
  // A window of the previous run may still be going away.
  for (int i = 0; i < 1000 && CaptionContains(display.get(), DefaultRootWindow(display.get()), text, 0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto start = Clock::now();
  const pid_t child = StartInSessionOfItsOwn(argv);
  const double seconds = WaitForCaption(display.get(), text, timeout_ms, start);
  EndGroup(child);
  if (seconds < 0) {
    std::fprintf(stderr, "window_probe: no caption with \"%s\" within %d ms\n", text.c_str(), timeout_ms);
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pointer") {
    PointerToCorner();
    return 0;
  }
  if (mode == "startup" && argc > 5 && std::strcmp(argv[4], "--") == 0) {
    return Startup(argv[2], std::atoi(argv[3]), argv + 5);
  }
  if (mode == "wait" && argc == 4) {
    DisplayPtr display = OpenDisplay();
    const double seconds = WaitForCaption(display.get(), argv[2], std::atoi(argv[3]), Clock::now());
    if (seconds < 0) return 1;
    std::printf("%.3f\n", seconds);
    return 0;
  }
  if (mode == "gone" && argc == 4) {
    DisplayPtr display = OpenDisplay();
    return WaitUntilGone(display.get(), argv[2], std::atoi(argv[3])) ? 0 : 1;
  }
  if (mode == "peak" && argc > 4 && std::strcmp(argv[3], "--") == 0) {
    return Peak(std::max(1, std::atoi(argv[2])), argv + 4);
  }
  if (mode == "memory" && argc == 3) {
    PrintTreeMemory(std::atoi(argv[2]));
    return 0;
  }
  std::fprintf(stderr, "usage: window_probe pointer | startup TEXT TIMEOUT_MS -- PROGRAM ARGS... |"
                       " wait TEXT TIMEOUT_MS | gone TEXT TIMEOUT_MS | memory PID | peak INTERVAL_MS -- PROGRAM ARGS...\n");
  return 2;
}
