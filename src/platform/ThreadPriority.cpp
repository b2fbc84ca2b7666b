#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace zem {

namespace {

// Nice steps from the program's own value, in the order of TThreadPriority.
constexpr int kNiceSteps[] = {19, 10, 5, 0, -5, -10, -20};

}  // namespace

void ApplyThreadPriority(TThreadPriority APriority) {
  const auto index = static_cast<size_t>(APriority);
  if (index >= std::size(kNiceSteps) || kNiceSteps[index] == 0) return;
  // Linux keeps a nice value per thread: this one changes, the program's
  // other threads keep theirs. A new thread starts with its creator's.
  const auto tid = static_cast<id_t>(::gettid());
  errno = 0;
  const int base = ::getpriority(PRIO_PROCESS, tid);
  if (base == -1 && errno != 0) return;
  const int want = std::clamp(base + kNiceSteps[index], -20, 19);
  // Refused (raising it without the right): the thread stays where it is.
  ::setpriority(PRIO_PROCESS, tid, want);
}

}  // namespace zem
