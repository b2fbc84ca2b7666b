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
}

void TAnswerLedger::AnswerArrived(const void* AOwner) {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  const auto it = std::find_if(FOwed.begin(), FOwed.end(), [&](const Entry& e) { return e.owner == AOwner; });
  if (it != FOwed.end()) {
    FOwed.erase(it);
    FSettledBlock = FBlock;
    FChanged.Set();
    return;
  }
  if (FOwed.empty() && FOpen.empty() && FSettledBlock != FBlock) FOutOfStep = true;
}

void TAnswerLedger::AnswerTaken() {
  std::lock_guard lock(FLock);
  FSettledBlock = FBlock;
}

TAnswerLedger::Clock::time_point TAnswerLedger::OwedUntil() {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  Clock::time_point until{};
  for (const Entry& e : FOwed) until = std::max(until, e.deadline);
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
