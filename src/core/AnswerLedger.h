#pragma once

// The answers a line still owes, for devices whose answers carry nothing
// that ties them to their request (the radio module: an answer to one
// memory request looks like the answer to any other).
//
// Every attempt whose frame went out and was not answered in its time (or
// was stopped while it waited) owes one answer, which may still come until
// its bound: the frame's send time plus two of its time-outs. An answer
// later than that counts as lost. The devices of a port count the owed
// answers that arrive while no attempt of theirs is open, and a request's
// first frame waits until none is owed on the port, so that a late answer
// is never taken for another request's. The ledger belongs to the port, not
// to a device: a second device on the same line would take the first one's
// late answer just the same.
//
// The line is out of step when the pairing of answers and requests can no
// longer be trusted: an owed answer passed its bound unheard (it may still
// come and be taken by a later request), or an answer arrived that no
// attempt asked for (a module that answers twice, an answer later than its
// bound). Writes to such devices then confirm themselves by reading back;
// a confirmation that agrees puts the line back in step.
//
// Threads: any; the ledger has its own lock, which is never held while
// calling out, and may be taken under a device's engine lock.

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/Event.h"

namespace zem {

class TAnswerLedger {
 public:
  using Clock = std::chrono::steady_clock;

  // AOwner's attempt owes an answer until ADeadline.
  void Owe(const void* AOwner, Clock::time_point ADeadline);
  // A block arrived on the line (the port calls it before handing the
  // block to its devices, each of which may count the same answer in it).
  void BlockArrived();
  // ... and has been handed to every device: a request waiting for the
  // answers owed goes on only now, so that it never opens its attempt while
  // the block that brought the last owed answer still reaches the other
  // devices (it would take that answer for its own).
  void BlockDelivered();
  // A whole answer of AOwner arrived while no attempt of AOwner was open:
  // it settles AOwner's oldest owed answer. When nothing is owed on the
  // line, no attempt of any device on it is open and no other device
  // settled or took an answer in the same block, nobody asked for it and
  // the line is out of step.
  void AnswerArrived(const void* AOwner);
  // An open attempt of AOwner took an answer from the block that arrived
  // last: the other devices on the line see the same answer and must not
  // count it as one nobody asked for.
  void AnswerTaken(const void* AOwner);
  // The latest bound of the answers still owed on the line, or the epoch
  // when none is (answers past their bound are dropped first, each putting
  // the line out of step).
  Clock::time_point OwedUntil();
  // Answers still owed (within their bound).
  size_t Owed();
  // Set whenever the owed answers change (one arrived or passed its bound),
  // for a wait that ends as soon as none is owed. Reset by the waiter.
  const TEvent& Changed() const { return FChanged; }
  void ResetChanged() { FChanged.Reset(); }

  // Out of step since the last ConfirmInStep, or answers still owed (any
  // of which may yet pass its bound unheard).
  bool OutOfStep();
  // A read-back agreed with what was written: the line is in step again
  // (answers still owed stay owed).
  void ConfirmInStep();

  // AOwner opened (true) or closed (false) an attempt: while one is open on
  // the line an answer nobody owes may be its own.
  void SetAttemptOpen(const void* AOwner, bool AOpen);
  // AOwner goes away: what it owed stays owed (its answers still come) but
  // is no longer its own to settle.
  void Forget(const void* AOwner);

 private:
  struct Entry {
    const void* owner;
    Clock::time_point deadline;
  };
  // Drops the entries past their bound (lock held).
  void Expire(Clock::time_point ANow);

  std::mutex FLock;
  std::deque<Entry> FOwed;  // in the order the attempts timed out
  std::deque<const void*> FOpen;  // owners with an attempt open
  bool FOutOfStep = false;
  unsigned long long FBlock = 0;         // blocks arrived
  bool FDelivering = false;              // the last block is still being handed out
  // The block of the last answer settled or taken, and by whom.
  unsigned long long FSettledBlock = 0;
  const void* FSettledBy = nullptr;
  TEvent FChanged;
};

}  // namespace zem
