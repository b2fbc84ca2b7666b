#include "platform/Event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace zem {

namespace {
// One lock and one condition for all events: a waiter on several events is
// woken by any of them. There are few events and few waiters, so waking them
// all on every Set costs nothing worth a finer scheme.
std::mutex& EventLock() {
  static std::mutex m;
  return m;
}
std::condition_variable& EventCond() {
  static std::condition_variable c;
  return c;
}
}  // namespace

void TEvent::Set() {
  {
    std::lock_guard lock(EventLock());
    FSignalled = true;
  }
  EventCond().notify_all();
}

void TEvent::Reset() {
  std::lock_guard lock(EventLock());
  FSignalled = false;
}

bool TEvent::IsSet() const {
  std::lock_guard lock(EventLock());
  return FSignalled;
}

bool TEvent::Wait(std::chrono::milliseconds ATimeout) const {
  return WaitAny({this}, ATimeout) == 0;
}

int TEvent::WaitAny(std::initializer_list<const TEvent*> AEvents, std::chrono::milliseconds ATimeout) {
  auto first = [&]() -> int {
    int i = 0;
    for (const TEvent* e : AEvents) {
      if (e && e->FSignalled) return i;
      ++i;
    }
    return -1;
  };
  std::unique_lock lock(EventLock());
  int found = -1;
  EventCond().wait_for(lock, ATimeout, [&] { return (found = first()) >= 0; });
  return found;
}

WakeFd::WakeFd() {
  FFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FFd < 0) throw std::runtime_error("eventfd failed");
}

WakeFd::~WakeFd() {
  if (FFd >= 0) ::close(FFd);
}

void WakeFd::Wake() {
  uint64_t one = 1;
  while (::write(FFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void WakeFd::Drain() {
  uint64_t v;
  while (::read(FFd, &v, sizeof v) > 0) {
  }
}

long long TickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zem
