#include "util/phase_trace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace util {
namespace {

double NowMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The process's start on the boot clock, in milliseconds (the kernel counts it in clock ticks);
// the time of the first phase when it cannot be read.
double ProcessStartMs() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name != std::string::npos) {
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    // After the name: state is field 3, the start time field 22.
    for (int n = 3; n <= 22 && fields >> field; ++n) {
      if (n == 22) return std::strtod(field.c_str(), nullptr) * 1000.0 / sysconf(_SC_CLK_TCK);
    }
  }
  return NowMs(CLOCK_BOOTTIME);
}

}  // namespace

void TracePhase(const char* name) {
  static const bool wanted = [] {
    const char* value = std::getenv("KXB_TRACE_PHASES");
    return value && std::strcmp(value, "1") == 0;
  }();
  if (!wanted) return;
  static const double start = ProcessStartMs();
  std::fprintf(stderr, "phase %.1f %s\n", NowMs(CLOCK_BOOTTIME) - start, name);
}

}  // namespace util
