#pragma once

// The answers a line may still bring, for devices whose answers carry
// nothing that ties them to their request (the radio module: an answer to
// one memory request looks like the answer to any other).
//
// Answers keep their order on the line: whatever a frame brings (its
// answer, late or not, and any copy of it) comes before what a later frame
// brings. So once an answer is known to be a frame's own, nothing more can
// come for the frames before it.
//
// What a device can tell of an answer without its request is its shape
// (for the radio module, how many data bytes a success answer carries) and
// its content (a copy is the very same). A frame asks for answers of one
// shape, of any (kAnyShape), or of any with data (kAnyDataShape). A device
// that keeps apart the shapes of the frames whose answers may still come
// (it never sends a frame of a shape that one of them has) can tell every
// answer of such a frame's shape to be that frame's own, and an answer of
// another shape to be an earlier frame's. Where the shape cannot tell (a
// frame of no one shape, or of one that cannot be kept clear), the content
// can: an answer like one that a frame of another request took, while a
// copy of that may still come, is that frame's (its copy, or a retry's own
// answer held back); one like an answer that the same request (the same
// device, the same request text) got is right either way. A frame of no
// one shape that takes an answer of the shape of one that a frame of
// another request lost counts it as that one's (it comes first), and its
// own is still owed; what the answer is, only a second answer that agrees
// can tell (the device reads such a text twice). A frame that asks for a
// result alone (kResultOnlyShape) cannot tell by content: every such
// answer is like every other. Nor can anything tell a module's error from
// another one: a frame that takes an error like one that a frame took,
// while a copy of that may still come, may have taken that copy, so its
// own answer is still owed; and such an error settles nothing that a frame
// owes.
//
// Every attempt whose frame went out and was not answered in its time (or
// was stopped while it waited) owes one answer until its bound: the
// frame's send time plus two of its time-outs. An answer counted or taken
// settles the oldest attempt still owed that it fits, so when a retry takes
// the answer an earlier attempt owed, the debt that stays is the retry's
// own, with its own bound. An owed answer that passes its bound unheard is
// lost: it may still come, until an answer of a later frame does (the
// newest 16 are looked for), and the line is out of step since its bound
// passed (not since the ledger next noticed: a line quiet since has
// drained). Where a frame's answer (taken, or settling what it owed) is
// like one that the same request got (an earlier attempt; or, for an
// answer with data, another call with the same text), that may have been
// the earlier one's copy: the frame's own is looked for as a lost one is,
// though it marks nothing, and only an answer like it (or an error) is it;
// its length stays in use meanwhile. A
// frame that took its answer, or whose owed answer came, may still bring a
// copy of it, until an answer of a later frame comes or its bound passes,
// and at least one of its time-outs after its answer came (a late answer's
// copy comes as late after it as an answer taken in time) or, once, after
// a copy came (that may have been the frame's own answer, where what came
// first was a copy of its earlier attempt's). The devices of a port count
// the answers that arrive while no attempt of theirs takes them, and a
// request's first frame waits until the answers owed on the port when it
// began waiting have come or passed their bound. The ledger belongs to the
// port, not to a device: a second device on the same line would take the
// first one's late answer just the same.
//
// The line is out of step when the pairing of answers and requests can no
// longer be trusted: an owed answer passed its bound unheard, or an answer
// arrived that no frame can have brought (a copy of an answer the device
// cannot tell, a module's error among them; an answer that is not what its
// request asked for; a read frame whose bytes are not those read before;
// two answers to a text read that differ). A copy of an answer of a known
// shape that a frame took is no such sign: a frame that keeps clear of the
// shapes in use does not ask for that shape while it may come (and one
// that does not, a write, is read back). Answers still owed within their
// bound are none either: they come, in order. After each new mark, the
// next request's first frame waits for the line to be quiet for one
// time-out since the mark or the last block after it (a wait the device
// bounds), so that late answers drain instead of being taken; the mark
// itself stays until a confirming read agrees. An answer owed on a line that was closed cannot
// come on another: a port opened on another line starts with nothing owed
// and in step.
//
// Threads: any; the ledger has its own lock, which is never held while
// calling out, and may be taken under a device's engine lock.

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/LineClock.h"
#include "platform/Event.h"

namespace zem {

// A frame that any answer may answer, or an answer that may answer any
// frame (one the device cannot tell, a module's error).
inline constexpr int kAnyAnswerShape = -1;
// A frame that asks for a result alone, no data (a write): every such
// answer is like every other.
inline constexpr int kResultOnlyShape = 0;
// A frame that asks for data of any length (a text): a result alone is
// not its answer.
inline constexpr int kAnyDataShape = -2;

// An answer as a device tells it without knowing its request.
struct TAnswerId {
  int Shape = kAnyAnswerShape;
  std::string Content;  // a copy has the same
};

class TAnswerLedger {
 public:
  using Clock = TLineClock::Clock;
  static constexpr int kAnyShape = kAnyAnswerShape;
  // Whether a frame of AShape asks for answers of that one shape alone
  // (not of any, or of any with data).
  static constexpr bool OneShape(int AShape) { return AShape >= 0; }
  // Whether an answer of AAnswerShape may answer a frame of AFrameShape.
  static bool Fits(int AFrameShape, int AAnswerShape);
  // How long OwedUntil gives a block that settled the last owed answer to
  // reach every device (BlockDelivered ends it sooner).
  static constexpr std::chrono::milliseconds kDelivery{100};
  using TAnswerId = zem::TAnswerId;
  // What an answer counted off the line turned out to be.
  enum class TArrival {
    Settled,  // the answer an attempt owed, or one that was lost
    Copy,     // a copy of the answer a frame of one shape took
    Unasked,  // nothing on the line can have brought it
  };

  // A frame as the ledger keeps it: what it asks for, the request it
  // belongs to (a number of its owner's own) and that request's exact text
  // (the same device sending the same text asks the same, and gets the same
  // answer), and its attempt's time-out (a late answer's copy comes as late
  // after it).
  struct TFrame {
    int Shape;
    unsigned long long Request;
    std::string RequestText;
    Clock::duration TimeOut;
  };

  // The clock every time the ledger notes or judges is read from (its
  // port's; the steady one until it is given another).
  void SetClock(TLineClock& AClock) { FClock = &AClock; }

  // AOwner's attempt of AFrame owes an answer until ADeadline.
  void Owe(const void* AOwner, Clock::time_point ADeadline, const TFrame& AFrame);
  // A block arrived on the line (the port calls it before handing the
  // block to its devices, each of which may count the same answer in it).
  void BlockArrived();
  // ... and has been handed to every device: a request waiting for the
  // answers owed goes on only now, so that it never opens its attempt while
  // the block that brought the last owed answer still reaches the other
  // devices (it would take that answer for its own).
  void BlockDelivered();
  // A whole answer came to AOwner that no attempt of AOwner took (it came
  // between attempts, or the open attempt passed it over). It settles the
  // oldest answer AOwner (or a device gone from the line) owes or lost that
  // it fits; else it may be a copy. Otherwise, when no attempt of another
  // device on the line is open, no other device owes an answer that it
  // fits (it may be that one's) and no other device settled or took an
  // answer in the same block, nobody asked for it and the line is out of
  // step.
  TArrival AnswerArrived(const void* AOwner, const TAnswerId& AAnswer = {});
  // An open attempt of AOwner, of AFrame whose answer is owed until
  // AOwnDeadline, took AAnswer from the block that arrived last: the other
  // devices on the line see the same answer and must not count it as one
  // nobody asked for. When an earlier attempt of AOwner (or of a device
  // gone from the line) still owes an answer that fits, or an earlier
  // attempt of the same call (AFrame.Request: the attempts of one
  // Transact) lost one, or AFrame is of no one shape and a frame of another
  // request lost one that fits, the one taken was that one's: it is
  // settled, and the taker's own answer is owed instead (true). A
  // module's error like one that a frame took, while a copy of that may
  // still come, is counted as that copy, and the taker's own answer is
  // owed too (true). Else the frame has its answer, and a copy of it may
  // still come.
  bool AnswerTaken(const void* AOwner, Clock::time_point AOwnDeadline, const TAnswerId& AAnswer,
                   const TFrame& AFrame);
  // ... of a device whose answers name their request: it settles nothing.
  void NamedAnswerTaken(const void* AOwner);
  // Whether AAnswer may answer AOwner's frame of AShape of the request
  // ARequestText: of its shape, and not like an answer that a frame of
  // another request took (or whose owed answer came) while a copy of that
  // may still come, for that is the other frame's. An answer like one that
  // the same device got for the same request text (SameRequest) is right
  // either way (the same request, the same answer). One of any shape (a
  // module's error) fails whatever request takes it (AnswerTaken keeps its
  // own answer owed); and a frame of kResultOnlyShape cannot tell by
  // content. A frame of no one shape also passes over an answer of the
  // shape of one that a frame of another request lost (that one comes
  // first).
  bool MayAnswer(const void* AOwner, int AShape, const std::string& ARequestText, const TAnswerId& AAnswer);
  // The latest bound of the answers still owed on the line, or the epoch
  // when none is (answers past their bound are lost first, each putting the
  // line out of step).
  Clock::time_point OwedUntil();
  // Answers still owed (within their bound).
  size_t Owed();
  // The shapes that a frame must not ask for now: those of the frames
  // whose answers (or copies) may still come, and of the last two frames
  // that went out, with the shape of the answer each took (some margin for
  // a copy that comes a little later still; a frame of no one shape, the
  // version's, asks no count, but its answer's length is kept clear as a
  // read's count is). A frame of any shape, owed or lost, is not among
  // them: nothing keeps a frame clear of it.
  std::set<int> ShapesInUse();
  // Whether an answer that was lost (and may still come, until an answer
  // of a later frame does) would fit a frame of AShape.
  bool LostFits(int AShape);
  // Whether a copy may still come of an answer that AOwner's frame of the
  // request ARequestText took (the same request asked again soon after).
  bool SameRequestMayBringCopy(const void* AOwner, const std::string& ARequestText);
  // Whether anything on the line may still bring a module's error: an
  // answer owed, lost or looked for in doubt (any of them may be an error),
  // or a copy of an error that a frame took. Where nothing may, an error
  // that answers the next frame is that frame's own.
  bool MayBringError();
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
  // Since when the line has been quiet: the last block that arrived on it,
  // or the last mark, whichever came later (an answer lost just before the
  // mark may still come). The epoch when neither has.
  Clock::time_point QuietSince();
  // Out of step with a mark that no quiet line has followed yet: late
  // answers may still be on their way. Drained: the line has been quiet
  // since (for one time-out), and the marks so far need no more waiting.
  bool Undrained();
  void Drained();
  // The port was closed: a wait for the answers owed wakes (and finds the
  // port closed). What was owed stays owed, should the same line open
  // again.
  void LineClosed() { FChanged.Set(); }
  // The port was opened on another line: nothing is owed there, and
  // nothing that happened on the old line puts it out of step.
  void Reset();

  // AOwner opened (true) or closed (false) an attempt: while one is open on
  // the line an answer nobody owes may be its own.
  void SetAttemptOpen(const void* AOwner, bool AOpen);
  // AOwner's frame of AShape, of its request ARequest (TFrame::Request),
  // went out (its attempt is open).
  void FrameSent(const void* AOwner, int AShape, unsigned long long ARequest);
  // AOwner goes away: what it owed stays owed (its answers still come), and
  // any device on the line may settle it (the next one there, talking to
  // the same module, sees the same answers).
  void Forget(const void* AOwner);

 private:
  enum class State {
    Owed,      // unanswered, within its bound
    Lost,      // unanswered past its bound: may still come
    Answered,  // took its answer: a copy may still come
  };
  struct Entry {
    const void* owner;
    State state;
    TFrame frame;
    Clock::time_point deadline;    // the frame's bound (Answered: of its copy)
    TAnswerId answer;              // Answered: the answer it took
    bool copied = false;           // Answered: an answer like it came since
    // Lost: a frame's own answer, looked for after one like it settled the
    // frame (Doubt); only an answer like that one (or an error) is it.
    bool doubt = false;
  };
  // Owed answers past their bound are lost, answered frames past it bring
  // no more copies (lock held).
  void Expire(Clock::time_point ANow);
  // The answer at AIt is known to be its frame's: nothing more comes for
  // the frames before it (lock held). Where AIt's entry now is.
  std::deque<Entry>::iterator Identified(std::deque<Entry>::iterator AIt);
  // An answer like the one AEntry took came at ANow: its copy, or (once)
  // the frame's own answer where what it took was a copy of its earlier
  // attempt's, whose copy may come in turn (lock held).
  void CopyCame(Entry& AEntry, Clock::time_point ANow);
  // AEntry has its answer AAnswer, which came at ANow (lock held).
  static void SetAnswered(Entry& AEntry, const TAnswerId& AAnswer, Clock::time_point ANow);
  // Whether AAnswer may be the own answer of AOwner's frame of AShape of
  // the request ARequestText: the rule of MayAnswer (lock held).
  bool MayBeOwn(const void* AOwner, int AShape, const std::string& ARequestText, const TAnswerId& AAnswer) const;
  // The entry that took a module's error like AAnswer, while a copy of
  // that may still come; null when AAnswer is none such (lock held).
  Entry* CopiedErrorEntry(const TAnswerId& AAnswer);
  // Whether a frame of the same request as AEntry's (another attempt, or
  // another call with the same text) took an answer like AAnswer, while a
  // copy of that may still come: AAnswer, coming for AEntry, may be that
  // copy, and AEntry's own answer still on its way (lock held).
  bool AlikeTakenBySameRequest(const Entry& AEntry, const TAnswerId& AAnswer) const;
  // The entry that looks for AEntry's own answer after a like one settled
  // it (above).
  static Entry Doubt(const Entry& AEntry);
  // Whether AAnswer may be what AEntry still looks for: anything it fits,
  // but for a doubt, only an answer like the one that settled it (or a
  // module's error, which may come in its place).
  static bool LooksFor(const Entry& AEntry, const TAnswerId& AAnswer);
  // Whether two frames are the same request: the same device sending the
  // same text (whichever call sent it; the attempts of one call are those
  // with the same TFrame::Request).
  static bool SameRequest(const Entry& AEntry, const void* AOwner, const std::string& ARequestText);
  // The oldest owed entry (or lost too, with ALostToo) of AOwner (or,
  // failing that, of a device gone from the line) that AAnswer may answer;
  // end() when none (lock held).
  std::deque<Entry>::iterator OldestFitting(const void* AOwner, const TAnswerId& AAnswer, bool ALostToo);
  // Out of step since AAt (now when not given; lock held).
  void Mark(std::optional<Clock::time_point> AAt = std::nullopt);

  std::mutex FLock;
  TLineClock* FClock = &TLineClock::Steady();
  std::deque<Entry> FEntries;  // in the order their frames left
  std::deque<const void*> FOpen;  // owners with an attempt open
  // The last frames that went out: their shapes, and the shape of the
  // answer each took (or that settled what it owed).
  struct Recent {
    const void* owner;
    unsigned long long request;
    int shape;
    int took = kAnyAnswerShape;
  };
  // The answer of AOwner's frames of ARequest among the recent ones was of
  // AShape (lock held).
  void RecentTook(const void* AOwner, unsigned long long ARequest, int AShape);
  std::deque<Recent> FRecent;
  bool FOutOfStep = false;
  unsigned long long FMarks = 0;
  unsigned long long FDrained = 0;  // the marks a quiet line has followed
  Clock::time_point FLastBlockAt{};
  Clock::time_point FLastMarkAt{};
  unsigned long long FBlock = 0;         // blocks arrived
  bool FDelivering = false;              // the last block is still being handed out
  // The block of the last answer settled or taken, and by whom.
  unsigned long long FSettledBlock = 0;
  const void* FSettledBy = nullptr;
  TEvent FChanged;
};

}  // namespace zem
