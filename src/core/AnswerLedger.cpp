#include "core/AnswerLedger.h"

#include <algorithm>

namespace zem {

void TAnswerLedger::Expire(Clock::time_point ANow) {
  const size_t before = FOwed.size();
  FOwed.erase(std::remove_if(FOwed.begin(), FOwed.end(), [&](const Entry& e) { return e.deadline < ANow; }),
              FOwed.end());
  if (FOwed.size() != before) {
    // Unheard within its bound: it may still come, for another request.
    FOutOfStep = true;
    FChanged.Set();
  }
}

void TAnswerLedger::Owe(const void* AOwner, Clock::time_point ADeadline) {
  std::lock_guard lock(FLock);
  FOwed.push_back({AOwner, ADeadline});
}

void TAnswerLedger::BlockArrived() {
  std::lock_guard lock(FLock);
  ++FBlock;
  FDelivering = true;
}

void TAnswerLedger::BlockDelivered() {
  std::lock_guard lock(FLock);
  FDelivering = false;
  FChanged.Set();
}

void TAnswerLedger::AnswerArrived(const void* AOwner) {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  const auto it = std::find_if(FOwed.begin(), FOwed.end(), [&](const Entry& e) { return e.owner == AOwner; });
  if (it != FOwed.end()) {
    FOwed.erase(it);
    FSettledBlock = FBlock;
    FSettledBy = AOwner;
    FChanged.Set();
    return;
  }
  // Another device's answer in this block, seen here too, is not one more.
  const bool anotherSettledThisBlock = FSettledBlock == FBlock && FSettledBy != AOwner;
  if (FOwed.empty() && FOpen.empty() && !anotherSettledThisBlock) FOutOfStep = true;
}

void TAnswerLedger::AnswerTaken(const void* AOwner) {
  std::lock_guard lock(FLock);
  FSettledBlock = FBlock;
  FSettledBy = AOwner;
}

TAnswerLedger::Clock::time_point TAnswerLedger::OwedUntil() {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  Clock::time_point until{};
  for (const Entry& e : FOwed) until = std::max(until, e.deadline);
  // Settled by a block not yet handed to every device: not before it has
  // been (BlockDelivered wakes the wait).
  if (until == Clock::time_point{} && FDelivering) until = Clock::now() + std::chrono::milliseconds(100);
  return until;
}

size_t TAnswerLedger::Owed() {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  return FOwed.size();
}

bool TAnswerLedger::OutOfStep() {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  return FOutOfStep || !FOwed.empty();
}

void TAnswerLedger::ConfirmInStep() {
  std::lock_guard lock(FLock);
  FOutOfStep = false;
}

void TAnswerLedger::SetAttemptOpen(const void* AOwner, bool AOpen) {
  std::lock_guard lock(FLock);
  const auto it = std::find(FOpen.begin(), FOpen.end(), AOwner);
  if (AOpen && it == FOpen.end()) FOpen.push_back(AOwner);
  if (!AOpen && it != FOpen.end()) FOpen.erase(it);
}

void TAnswerLedger::Forget(const void* AOwner) {
  std::lock_guard lock(FLock);
  for (Entry& e : FOwed)
    if (e.owner == AOwner) e.owner = nullptr;
  FOpen.erase(std::remove(FOpen.begin(), FOpen.end(), AOwner), FOpen.end());
}

}  // namespace zem
