#include "core/AnswerLedger.h"

#include <algorithm>

namespace zem {

void TAnswerLedger::Expire(Clock::time_point ANow) {
  const size_t before = FOwed.size();
  FOwed.erase(std::remove_if(FOwed.begin(), FOwed.end(), [&](const Entry& e) { return e.deadline < ANow; }),
              FOwed.end());
  if (FOwed.size() != before) {
    // Unheard within its bound: it may still come, for another request.
    Mark();
    FChanged.Set();
  }
}

void TAnswerLedger::Mark() {
  FOutOfStep = true;
  ++FMarks;
}

std::deque<TAnswerLedger::Entry>::iterator TAnswerLedger::OldestOf(const void* AOwner) {
  auto it = std::find_if(FOwed.begin(), FOwed.end(), [&](const Entry& e) { return e.owner == AOwner; });
  if (it == FOwed.end())
    it = std::find_if(FOwed.begin(), FOwed.end(), [](const Entry& e) { return e.owner == nullptr; });
  return it;
}

void TAnswerLedger::Owe(const void* AOwner, Clock::time_point ADeadline) {
  std::lock_guard lock(FLock);
  FOwed.push_back({AOwner, ADeadline});
}

void TAnswerLedger::BlockArrived() {
  std::lock_guard lock(FLock);
  ++FBlock;
  FDelivering = true;
  FLastBlockAt = Clock::now();
}

void TAnswerLedger::BlockDelivered() {
  std::lock_guard lock(FLock);
  FDelivering = false;
  FChanged.Set();
}

bool TAnswerLedger::AnswerArrived(const void* AOwner) {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  const auto it = OldestOf(AOwner);
  if (it != FOwed.end()) {
    FOwed.erase(it);
    FSettledBlock = FBlock;
    FSettledBy = AOwner;
    FChanged.Set();
    return true;
  }
  // Another device's answer in this block, seen here too, is not one more.
  const bool anotherSettledThisBlock = FSettledBlock == FBlock && FSettledBy != AOwner;
  if (FOwed.empty() && FOpen.empty() && !anotherSettledThisBlock) Mark();
  return false;
}

bool TAnswerLedger::AnswerTaken(const void* AOwner, Clock::time_point AOwnDeadline) {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  FSettledBlock = FBlock;
  FSettledBy = AOwner;
  if (AOwnDeadline == Clock::time_point{}) return false;
  const auto it = OldestOf(AOwner);
  if (it == FOwed.end()) return false;
  FOwed.erase(it);
  FOwed.push_back({AOwner, AOwnDeadline});
  FChanged.Set();
  return true;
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
  return FOutOfStep;
}

void TAnswerLedger::MarkOutOfStep() {
  std::lock_guard lock(FLock);
  Mark();
}

unsigned long long TAnswerLedger::Marks() {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  return FMarks;
}

void TAnswerLedger::ConfirmInStep(unsigned long long AMarksBefore) {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  if (FMarks == AMarksBefore) FOutOfStep = false;
}

TAnswerLedger::Clock::time_point TAnswerLedger::LastBlockAt() {
  std::lock_guard lock(FLock);
  return FLastBlockAt;
}

bool TAnswerLedger::Undrained() {
  std::lock_guard lock(FLock);
  Expire(Clock::now());
  return FOutOfStep && FMarks != FDrained;
}

void TAnswerLedger::Drained() {
  std::lock_guard lock(FLock);
  FDrained = FMarks;
}

void TAnswerLedger::Reset() {
  std::lock_guard lock(FLock);
  FOwed.clear();
  FOutOfStep = false;
  FChanged.Set();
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
