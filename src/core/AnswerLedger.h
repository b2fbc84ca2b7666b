#pragma once

// The answers a line still owes, for devices whose answers carry nothing
// that ties them to their request (the radio module: an answer to one
// memory request looks like the answer to any other).
//
// Every attempt whose frame went out and was not answered in its time (or
// was stopped while it waited) owes one answer, which may still come until
// its bound: the frame's send time plus two of its time-outs. An answer
// later than that counts as lost. Answers come in the order their frames
// left: an answer counted or taken settles the oldest attempt still owed,
// so when a retry takes the answer an earlier attempt owed, the debt that
// stays is the retry's own, with its own bound. The devices of a port count
// the owed answers that arrive while no attempt of theirs is open, and a
// request's first frame waits until none is owed on the port, so that a
// late answer is never taken for another request's. The ledger belongs to
// the port, not to a device: a second device on the same line would take
// the first one's late answer just the same.
//
// The line is out of step when the pairing of answers and requests can no
// longer be trusted: an owed answer passed its bound unheard (it may still
// come and be taken by a later request), or an answer arrived that no
// attempt asked for (a module that answers twice, an answer later than its
// bound, an answer that is not what its request asked for). Answers still
// owed within their bound are no such sign: they come, in order. After each
// new mark, the next request's first frame waits for the line to be quiet
// for one time-out (a wait the device bounds), so that late answers drain
// instead of being taken; the mark itself stays until a confirming read
// agrees. An answer owed on a line that was closed cannot come on another:
// a port opened on another line starts with nothing owed and in step.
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
  // True when it settled an owed answer.
  bool AnswerArrived(const void* AOwner);
  // An open attempt of AOwner, whose frame owes its answer until
  // AOwnDeadline, took an answer from the block that arrived last: the
  // other devices on the line see the same answer and must not count it as
  // one nobody asked for. When an earlier attempt of AOwner (or of a device
  // gone from the line) still owes an answer, the one taken was that one's:
  // it is settled, and the taker's own answer is owed instead (true). An
  // epoch AOwnDeadline (a device whose answers name their request) settles
  // nothing.
  bool AnswerTaken(const void* AOwner, Clock::time_point AOwnDeadline);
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

  // Marked out of step since the last ConfirmInStep. Answers still owed
  // within their bound do not count: they come, in order, and a slow
  // device is in step; one that passes its bound unheard marks the line.
  bool OutOfStep();
  // Something shows that an answer was taken for another request's.
  void MarkOutOfStep();
  // How many times the line was marked out of step so far: taken before a
  // confirming read, handed to ConfirmInStep after it.
  unsigned long long Marks();
  // A confirming read agreed: the line is in step again, unless it was
  // marked after AMarksBefore (during the confirmation itself). Answers
  // still owed stay owed.
  void ConfirmInStep(unsigned long long AMarksBefore);
  // When the last block arrived on the line (the epoch when none has).
  Clock::time_point LastBlockAt();
  // Out of step with a mark that no quiet line has followed yet: late
  // answers may still be on their way. Drained: the line has been quiet
  // since (for one time-out), and the marks so far need no more waiting.
  bool Undrained();
  void Drained();
  // The port was opened on another line: nothing is owed there, and
  // nothing that happened on the old line puts it out of step.
  void Reset();

  // AOwner opened (true) or closed (false) an attempt: while one is open on
  // the line an answer nobody owes may be its own.
  void SetAttemptOpen(const void* AOwner, bool AOpen);
  // AOwner goes away: what it owed stays owed (its answers still come), and
  // any device on the line may settle it (the next one there, talking to
  // the same module, sees the same answers).
  void Forget(const void* AOwner);

 private:
  struct Entry {
    const void* owner;
    Clock::time_point deadline;
  };
  // Drops the entries past their bound (lock held).
  void Expire(Clock::time_point ANow);
  // AOwner's oldest entry or, failing that, the oldest of a device gone
  // from the line (lock held); end() when none.
  std::deque<Entry>::iterator OldestOf(const void* AOwner);
  void Mark();  // lock held

  std::mutex FLock;
  std::deque<Entry> FOwed;  // in the order their frames left
  std::deque<const void*> FOpen;  // owners with an attempt open
  bool FOutOfStep = false;
  unsigned long long FMarks = 0;
  unsigned long long FDrained = 0;  // the marks a quiet line has followed
  Clock::time_point FLastBlockAt{};
  unsigned long long FBlock = 0;         // blocks arrived
  bool FDelivering = false;              // the last block is still being handed out
  // The block of the last answer settled or taken, and by whom.
  unsigned long long FSettledBlock = 0;
  const void* FSettledBy = nullptr;
  TEvent FChanged;
};

}  // namespace zem
