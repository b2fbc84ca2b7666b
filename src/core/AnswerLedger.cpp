#include "core/AnswerLedger.h"

#include <algorithm>
#include <optional>

namespace zem {

namespace {
// Lost answers looked for at most: a line that lost more than this many in
// a row without bringing any answer at all is dead, and the oldest are
// given up.
constexpr size_t kMaxLost = 16;
// The shapes of the last frames that went out, kept out of use.
constexpr size_t kRecentFrames = 2;

}  // namespace

bool TAnswerLedger::Fits(int AFrameShape, int AAnswerShape) {
  return AFrameShape == kAnyShape || AAnswerShape == kAnyShape || AFrameShape == AAnswerShape ||
         (AFrameShape == kAnyDataShape && AAnswerShape != kResultOnlyShape);
}

void TAnswerLedger::Expire(Clock::time_point ANow) {
  // The line went out of step when the bound passed, not when the ledger
  // was next asked: a line quiet since then has drained already.
  std::optional<Clock::time_point> lostAt;
  for (Entry& e : FEntries) {
    if (e.state == State::Owed && e.deadline <= ANow) {
      // Unheard by its bound: it may still come, for another request.
      e.state = State::Lost;
      lostAt = std::max(lostAt.value_or(e.deadline), e.deadline);
    }
  }
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                [&](const Entry& e) { return e.state == State::Answered && e.deadline <= ANow; }),
                 FEntries.end());
  size_t lostCount = std::count_if(FEntries.begin(), FEntries.end(), [](const Entry& e) { return e.state == State::Lost; });
  for (auto it = FEntries.begin(); lostCount > kMaxLost && it != FEntries.end();) {
    if (it->state == State::Lost) {
      it = FEntries.erase(it);
      --lostCount;
    } else {
      ++it;
    }
  }
  if (lostAt) {
    Mark(*lostAt);
    FChanged.Set();
  }
}

std::deque<TAnswerLedger::Entry>::iterator TAnswerLedger::Identified(std::deque<Entry>::iterator AIt) {
  // Owed answers keep their own bound; what was lost or answered before
  // can bring nothing more.
  const auto stale = std::remove_if(FEntries.begin(), AIt, [](const Entry& e) { return e.state != State::Owed; });
  return FEntries.erase(stale, AIt);
}

void TAnswerLedger::SetAnswered(Entry& AEntry, const TAnswerId& AAnswer, Clock::time_point ANow) {
  AEntry.state = State::Answered;
  AEntry.answer = AAnswer;
  AEntry.copied = false;
  AEntry.doubt = false;
  AEntry.deadline = std::max(AEntry.deadline, ANow + AEntry.frame.TimeOut);
}

void TAnswerLedger::CopyCame(Entry& AEntry, Clock::time_point ANow) {
  if (!AEntry.copied) AEntry.deadline = std::max(AEntry.deadline, ANow + AEntry.frame.TimeOut);
  AEntry.copied = true;
}

void TAnswerLedger::Mark(std::optional<Clock::time_point> AAt) {
  FOutOfStep = true;
  ++FMarks;
  FLastMarkAt = std::max(FLastMarkAt, AAt.value_or(FClock->Now()));
}

bool TAnswerLedger::SameRequest(const Entry& AEntry, const void* AOwner, const std::string& ARequestText) {
  return AEntry.owner == AOwner && AEntry.frame.RequestText == ARequestText;
}

bool TAnswerLedger::AlikeTakenBySameRequest(const Entry& AEntry, const TAnswerId& AAnswer) const {
  // Another call's: only an answer with data. A result alone is like every
  // other (writes are told by their read-back), and a like error is
  // counted as a copy already (CopiedErrorEntry).
  const bool withData = AAnswer.Shape != kAnyShape && AAnswer.Shape != kResultOnlyShape;
  return std::any_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return &e != &AEntry && SameRequest(e, AEntry.owner, AEntry.frame.RequestText) && e.state == State::Answered &&
           e.answer.Content == AAnswer.Content && (withData || e.frame.Request == AEntry.frame.Request);
  });
}

TAnswerLedger::Entry TAnswerLedger::Doubt(const Entry& AEntry) {
  // Looked for as a lost answer is, though nothing shows that the line is
  // out of step; it keeps the answer it would be like, so that its shape
  // stays in use (a frame of no one shape keeps none of its own).
  Entry doubt = AEntry;
  doubt.state = State::Lost;
  doubt.doubt = true;
  return doubt;
}

bool TAnswerLedger::LooksFor(const Entry& AEntry, const TAnswerId& AAnswer) {
  // The same request gets the same answer, or a module's error in its place.
  return !AEntry.doubt || AEntry.answer.Content == AAnswer.Content || AAnswer.Shape == kAnyShape;
}

bool TAnswerLedger::MayBeOwn(const void* AOwner, int AShape, const std::string& ARequestText,
                             const TAnswerId& AAnswer) const {
  if (!Fits(AShape, AAnswer.Shape)) return false;
  // A result alone is like every other; an answer that may answer any
  // frame (a module's error) fails whichever request takes it: taken for
  // another's, it reports nothing wrong (and the taker's own answer stays
  // owed, AnswerTaken).
  if (AShape == kResultOnlyShape || AAnswer.Shape == kAnyShape) return true;
  // Like an answer that a frame of another request took, while a copy of
  // that may still come.
  return std::none_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return !SameRequest(e, AOwner, ARequestText) && e.state == State::Answered &&
           e.answer.Content == AAnswer.Content;
  });
}

TAnswerLedger::Entry* TAnswerLedger::CopiedErrorEntry(const TAnswerId& AAnswer) {
  if (AAnswer.Shape != kAnyShape) return nullptr;
  const auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return e.state == State::Answered && e.answer.Shape == kAnyShape && e.answer.Content == AAnswer.Content;
  });
  return it == FEntries.end() ? nullptr : &*it;
}

std::deque<TAnswerLedger::Entry>::iterator TAnswerLedger::OldestFitting(const void* AOwner, const TAnswerId& AAnswer,
                                                                         bool ALostToo) {
  // A module's error like one that a frame took, while a copy of that may
  // still come, settles nothing: it may be that copy (and a frame's own
  // answer may be another than the error its earlier attempt got).
  if (CopiedErrorEntry(AAnswer)) return FEntries.end();
  const auto fitting = [&](const Entry& e, const void* AOf) {
    return e.owner == AOf && (e.state == State::Owed || (ALostToo && e.state == State::Lost)) &&
           LooksFor(e, AAnswer) && MayBeOwn(e.owner, e.frame.Shape, e.frame.RequestText, AAnswer);
  };
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& e) { return fitting(e, AOwner); });
  if (it == FEntries.end())
    it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& e) { return fitting(e, nullptr); });
  return it;
}

void TAnswerLedger::Owe(const void* AOwner, Clock::time_point ADeadline, const TFrame& AFrame) {
  std::lock_guard lock(FLock);
  FEntries.push_back({AOwner, State::Owed, AFrame, ADeadline, {}, false});
}

void TAnswerLedger::BlockArrived() {
  std::lock_guard lock(FLock);
  ++FBlock;
  FDelivering = true;
  FLastBlockAt = FClock->Now();
}

void TAnswerLedger::BlockDelivered() {
  std::lock_guard lock(FLock);
  FDelivering = false;
  FChanged.Set();
}

TAnswerLedger::TArrival TAnswerLedger::AnswerArrived(const void* AOwner, const TAnswerId& AAnswer) {
  std::lock_guard lock(FLock);
  const Clock::time_point now = FClock->Now();
  Expire(now);
  // A copy of a module's error that a frame took: its copy may follow it
  // in turn (it settles nothing, OldestFitting).
  if (Entry* copied = CopiedErrorEntry(AAnswer)) CopyCame(*copied, now);
  auto it = OldestFitting(AOwner, AAnswer, true);
  if (it != FEntries.end()) {
    // The frame has its answer, as if it had taken it: a copy of it may
    // still come until its bound. So may its own answer, where the one that
    // came was a copy of the same frame's earlier answer (a retry took the
    // first attempt's, and nothing tells that answer's copy from the
    // retry's own).
    // (So too where the answer looked for so came: it may have been one
    // more copy.)
    const bool earlierAlike = AlikeTakenBySameRequest(*it, AAnswer);
    RecentTook(it->owner, it->frame.Request, AAnswer.Shape);
    SetAnswered(*it, AAnswer, now);
    it = Identified(it);
    if (earlierAlike) it = FEntries.insert(it + 1, Doubt(*it));
    FSettledBlock = FBlock;
    FSettledBy = AOwner;
    FChanged.Set();
    return TArrival::Settled;
  }
  // A copy of an answer of a known shape that a frame took: no frame that
  // keeps clear of the shapes in use asks for it while it may come. Where
  // the answer taken was a copy of the same frame's earlier answer, this
  // one is the frame's own, and its copy may still come in turn (once).
  for (Entry& e : FEntries) {
    if (e.state == State::Answered && e.answer.Shape != kAnyShape && e.answer.Content == AAnswer.Content) {
      CopyCame(e, now);
      return TArrival::Copy;
    }
  }
  // Another device's answer in this block, seen here too, is not one more;
  // nor is one that another device owes or may take.
  const bool anotherSettledThisBlock = FSettledBlock == FBlock && FSettledBy != AOwner;
  const bool anotherOwes = std::any_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return e.state == State::Owed && e.owner != AOwner && Fits(e.frame.Shape, AAnswer.Shape);
  });
  const bool anotherOpen = std::any_of(FOpen.begin(), FOpen.end(), [&](const void* o) { return o != AOwner; });
  if (!anotherOwes && !anotherOpen && !anotherSettledThisBlock) Mark();
  return TArrival::Unasked;
}

bool TAnswerLedger::AnswerTaken(const void* AOwner, Clock::time_point AOwnDeadline, const TAnswerId& AAnswer,
                                const TFrame& AFrame) {
  std::lock_guard lock(FLock);
  const Clock::time_point now = FClock->Now();
  Expire(now);
  FSettledBlock = FBlock;
  FSettledBy = AOwner;
  FChanged.Set();
  // Whoever's it turns out to be, an answer of this length came for this
  // frame: a copy of it may follow a later frame's answer.
  RecentTook(AOwner, AFrame.Request, AAnswer.Shape);
  // An earlier attempt of the same call (Request) that lost its answer
  // asked the same: that answer comes first, and is this one's too.
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return e.owner == AOwner && e.frame.Request == AFrame.Request && e.state == State::Lost &&
           Fits(e.frame.Shape, AAnswer.Shape);
  });
  if (it == FEntries.end()) it = OldestFitting(AOwner, AAnswer, false);
  // A frame of no one shape cannot tell its own answer from one that a
  // frame of another request lost, where that one's shape fits: it is
  // counted as that one's (it comes first), and the taker's own is still
  // owed. (One like what the same request, SameRequest, asked is right
  // either way; a module's error is not: it may be the one that the same
  // request's lost or doubted frame still owed.)
  if (it == FEntries.end() && !OneShape(AFrame.Shape) && !CopiedErrorEntry(AAnswer)) {
    it = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
      return (e.owner == AOwner || e.owner == nullptr) && e.state == State::Lost && LooksFor(e, AAnswer) &&
             (AAnswer.Shape == kAnyShape || !SameRequest(e, AOwner, AFrame.RequestText)) &&
             MayBeOwn(e.owner, e.frame.Shape, e.frame.RequestText, AAnswer);
    });
    // The lost request's other attempts sent the same frame: their answers
    // are the same, and come as copies of this one.
    if (it != FEntries.end())
      for (auto other = it + 1; other != FEntries.end(); ++other)
        if (other->owner == it->owner && other->frame.Request == it->frame.Request && other->state == State::Lost)
          SetAnswered(*other, AAnswer, now);
  }
  // A module's error is like every other one: taken while a copy of one
  // that a frame took may still come, it may be that copy, and then the
  // taker's own answer is still on its way (whatever it is, it must not be
  // taken for the next request's).
  Entry* copied = it == FEntries.end() ? CopiedErrorEntry(AAnswer) : nullptr;
  if (copied) {
    CopyCame(*copied, now);
    FEntries.push_back({AOwner, State::Owed, AFrame, AOwnDeadline, {}, false});
    return true;
  }
  if (it != FEntries.end()) {
    // The earlier attempt's answer: that frame has it now (a copy of it may
    // come), and the taker's own is still to come.
    SetAnswered(*it, AAnswer, now);
    Identified(it);
    FEntries.push_back({AOwner, State::Owed, AFrame, AOwnDeadline, {}, false});
    return true;
  }
  FEntries.push_back({AOwner, State::Owed, AFrame, AOwnDeadline, {}, false});
  const bool earlierAlike = AlikeTakenBySameRequest(FEntries.back(), AAnswer);
  SetAnswered(FEntries.back(), AAnswer, now);
  const auto taker = Identified(FEntries.end() - 1);
  if (earlierAlike) FEntries.insert(taker + 1, Doubt(*taker));
  return false;
}

void TAnswerLedger::NamedAnswerTaken(const void* AOwner) {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  FSettledBlock = FBlock;
  FSettledBy = AOwner;
}

bool TAnswerLedger::MayAnswer(const void* AOwner, int AShape, const std::string& ARequestText,
                              const TAnswerId& AAnswer) {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  if (!MayBeOwn(AOwner, AShape, ARequestText, AAnswer)) return false;
  // A frame of no one shape passes over an answer of the shape of one that
  // a frame of another request lost: that one's comes first, and a retry
  // takes its own where the module answers each frame a request late.
  return OneShape(AShape) || AAnswer.Shape == kAnyShape ||
         std::none_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
           return e.state == State::Lost && OneShape(e.frame.Shape) && e.frame.Shape == AAnswer.Shape &&
                  LooksFor(e, AAnswer) && !SameRequest(e, AOwner, ARequestText);
         });
}

TAnswerLedger::Clock::time_point TAnswerLedger::OwedUntil() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  Clock::time_point until{};
  for (const Entry& e : FEntries)
    if (e.state == State::Owed) until = std::max(until, e.deadline);
  // Settled by a block not yet handed to every device: not before it has
  // been (BlockDelivered wakes the wait).
  if (until == Clock::time_point{} && FDelivering) until = FClock->Now() + kDelivery;
  return until;
}

size_t TAnswerLedger::Owed() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return static_cast<size_t>(
      std::count_if(FEntries.begin(), FEntries.end(), [](const Entry& e) { return e.state == State::Owed; }));
}

bool TAnswerLedger::LostFits(int AShape) {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return std::any_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return e.state == State::Lost && Fits(AShape, e.doubt ? e.answer.Shape : e.frame.Shape);
  });
}

bool TAnswerLedger::SameRequestMayBringCopy(const void* AOwner, const std::string& ARequestText) {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return std::any_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
    return e.state == State::Answered && SameRequest(e, AOwner, ARequestText);
  });
}

bool TAnswerLedger::MayBringError() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return std::any_of(FEntries.begin(), FEntries.end(), [](const Entry& e) {
    return e.state != State::Answered || e.answer.Shape == kAnyShape;
  });
}

std::set<int> TAnswerLedger::ShapesInUse() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  std::set<int> shapes;
  for (const Entry& e : FEntries) {
    shapes.insert(e.frame.Shape);
    // An answer taken, and the answer that a doubt looks for, are like it.
    if (e.state != State::Owed) shapes.insert(e.answer.Shape);
  }
  for (const Recent& r : FRecent) {
    shapes.insert(r.shape);
    shapes.insert(r.took);
  }
  shapes.erase(kAnyShape);
  shapes.erase(kAnyDataShape);
  return shapes;
}

bool TAnswerLedger::OutOfStep() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return FOutOfStep;
}

void TAnswerLedger::MarkOutOfStep() {
  std::lock_guard lock(FLock);
  Mark();
}

unsigned long long TAnswerLedger::Marks() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return FMarks;
}

void TAnswerLedger::ConfirmInStep(unsigned long long AMarksBefore) {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  if (FMarks == AMarksBefore) FOutOfStep = false;
}

TAnswerLedger::Clock::time_point TAnswerLedger::QuietSince() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return std::max(FLastBlockAt, FLastMarkAt);
}

bool TAnswerLedger::Undrained() {
  std::lock_guard lock(FLock);
  Expire(FClock->Now());
  return FOutOfStep && FMarks != FDrained;
}

void TAnswerLedger::Drained() {
  std::lock_guard lock(FLock);
  FDrained = FMarks;
}

void TAnswerLedger::Reset() {
  std::lock_guard lock(FLock);
  FEntries.clear();
  FRecent.clear();
  FOutOfStep = false;
  FChanged.Set();
}

void TAnswerLedger::SetAttemptOpen(const void* AOwner, bool AOpen) {
  std::lock_guard lock(FLock);
  const auto it = std::find(FOpen.begin(), FOpen.end(), AOwner);
  if (AOpen && it == FOpen.end()) FOpen.push_back(AOwner);
  if (!AOpen && it != FOpen.end()) FOpen.erase(it);
}

void TAnswerLedger::FrameSent(const void* AOwner, int AShape, unsigned long long ARequest) {
  std::lock_guard lock(FLock);
  FRecent.push_back({AOwner, ARequest, AShape});
  while (FRecent.size() > kRecentFrames) FRecent.pop_front();
}

void TAnswerLedger::RecentTook(const void* AOwner, unsigned long long ARequest, int AShape) {
  for (Recent& r : FRecent)
    if (r.owner == AOwner && r.request == ARequest && !OneShape(r.shape)) r.took = AShape;
}

void TAnswerLedger::Forget(const void* AOwner) {
  std::lock_guard lock(FLock);
  for (Entry& e : FEntries)
    if (e.owner == AOwner) e.owner = nullptr;
  for (Recent& r : FRecent)
    if (r.owner == AOwner) r.owner = nullptr;
  FOpen.erase(std::remove(FOpen.begin(), FOpen.end(), AOwner), FOpen.end());
}

}  // namespace zem
