/*
 * Keeps the process-wide default notifier under one mutex, so threads may set and fetch it at the
 * same time.
 */
#include "platform/UserInterface.h"

#include <mutex>

namespace zem {

namespace {
std::mutex gNotifierMutex;
std::shared_ptr<UserNotifier> gNotifier;
}  // namespace

void SetDefaultUserNotifier(std::shared_ptr<UserNotifier> ANotifier) {
  std::lock_guard lock(gNotifierMutex);
  gNotifier = std::move(ANotifier);
}

std::shared_ptr<UserNotifier> DefaultUserNotifier() {
  std::lock_guard lock(gNotifierMutex);
  // The caller's copy keeps the notifier alive even after a later call replaces it.
  return gNotifier;
}

}  // namespace zem
