// Where a run spends its time: with KXB_TRACE_PHASES=1 in the environment, each phase the
// program passes writes "phase <milliseconds since the process started> <name>" to standard
// error. Without it, nothing is written and a phase costs one flag test.
#pragma once

namespace util {

void TracePhase(const char* name);

}  // namespace util
