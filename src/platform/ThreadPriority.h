#pragma once

// Scheduling priority of the calling thread, in the steps a port's worker
// is given.

#include <cstdint>

namespace zem {

enum class TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Sets the calling thread's scheduling priority (a worker's or a reader's,
// as the port's Priority says): each step below or above tpNormal is a nice
// value further from the thread's own. A lower one always takes; a higher
// one only where the system lets the program raise it (root, CAP_SYS_NICE,
// RLIMIT_NICE), else the thread stays at the normal priority.
void ApplyThreadPriority(TThreadPriority APriority);

}  // namespace zem
