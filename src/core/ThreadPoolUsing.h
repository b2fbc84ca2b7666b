#pragma once

// The thread-pool switch. "USETHREADPOOL" is read once at start-up and
// reported; ports always run their worker as a dedicated thread.

namespace zem {

// Set at start-up from the environment (see GetUseThreadPool).
extern bool UseThreadPool;

// Reads the environment variable "USETHREADPOOL". Returns whether it exists;
// when it does, ASwitch becomes true exactly when its first character is an
// upper-case 'Y'. An absent variable leaves ASwitch unchanged.
bool GetUseThreadPool(bool& ASwitch);

}  // namespace zem
