#include "core/Devices32.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

#include "core/DataRecords.h"

namespace zem {

// ---------------------------------------------------------------- results

const std::vector<TResultCode>& ResultCodeTable() {
  static const std::vector<TResultCode> table = [] {
    std::vector<TResultCode> t = {rcOK,           rcError,         rcNoAnswer,          rcInProgress,
                                  rcChannelInitError, rcInterrupted, rcModemCommand,    rcIdentError,
                                  rcBadDateTime,  rcBadParameters, rcBadValueFormat,    rcBufferOverflow,
                                  rcChecksumError, rcNoRecord,     rcCannotNow,         rcHardwareFault,
                                  rcExecutionError, rcWrongDeviceNumber, rcUnknownPacket, rcRecordChecksumError,
                                  rcWrongCommand};
    if constexpr (kConfiguratorBuild) t.push_back(rcSessionNotOpen);
    t.push_back(rcBadMeterType);
    t.push_back(rcTariffMismatch);
    if constexpr (kConfiguratorBuild) t.push_back(rcPartialOK);
    return t;
  }();
  return table;
}

std::string ShortString(const std::string& AText) {
  size_t chars = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    // A byte that is not a continuation byte starts a character.
    if ((static_cast<unsigned char>(AText[i]) & 0xC0) != 0x80) {
      if (chars == 255) return AText.substr(0, i);
      ++chars;
    }
  }
  return AText;
}

// ---------------------------------------------------------------- listeners

TDeviceListener::~TDeviceListener() { SetDevice(nullptr); }

void TDeviceListener::SetDevice(TCustomDevice* ADevice) {
  if (FDevice == ADevice) return;
  if (FDevice) {
    auto& l = FDevice->FListeners;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  FDevice = ADevice;
  if (FDevice) FDevice->FListeners.push_back(this);
}

// ---------------------------------------------------------------- engine

namespace {
std::mutex gWaitHookLock;
std::function<void()> gWaitHook;

void RunWaitHook() {
  std::function<void()> hook;
  {
    std::lock_guard lock(gWaitHookLock);
    hook = gWaitHook;
  }
  if (hook) hook();
}
}  // namespace

void TCustomDevice::CallWaitHook() { RunWaitHook(); }

void TCustomDevice::SetWaitHook(std::function<void()> AHook) {
  std::lock_guard lock(gWaitHookLock);
  gWaitHook = std::move(AHook);
}

TCustomDevice::TCustomDevice() = default;

TCustomDevice::~TCustomDevice() {
  Stop();
  // Detach first, so that the worker no longer calls in.
  SetPort(nullptr);
  while (!FListeners.empty()) FListeners.back()->SetDevice(nullptr);
}

TResultCode TCustomDevice::LastResult() const {
  std::lock_guard lock(FLock);
  return FLastResult;
}

void TCustomDevice::SetResult(int ACode, const std::string& AText) {
  std::lock_guard lock(FLock);
  FLastResult = {ACode, ShortString(AText)};
}

int TCustomDevice::TimeOut() const { return FTimeOutMs / 1000 + (FTimeOutMs % 1000 ? 1 : 0); }

void TCustomDevice::SetBlockSize(uint16_t V) { FBlockSize = std::clamp<uint16_t>(V, 1, 255); }

bool TCustomDevice::Busy() const {
  std::lock_guard lock(FLock);
  return FBusy;
}

bool TCustomDevice::Stopped() const {
  std::lock_guard lock(FLock);
  return FStopped;
}

std::string TCustomDevice::LastFrame() const {
  std::lock_guard lock(FLock);
  return FLastFrame;
}

std::string TCustomDevice::ReceiveBuffer() const {
  std::lock_guard lock(FLock);
  return FReceiveBuffer;
}

std::string TCustomDevice::ReplyPayload() const {
  std::lock_guard lock(FLock);
  return FReplyPayload;
}

void TCustomDevice::Stop() {
  {
    std::lock_guard lock(FLock);
    FStopped = true;
    SetAccepting(false);
    FLastResult = rcInterrupted;
    // A frame that left still gets its answer: owed from now on, so that
    // the answer settles it when it comes instead of counting as unasked.
    OweIfUnanswered();
  }
  FCancel.Set();
}

void TCustomDevice::SetPort(TCustomPort* APort) {
  TCustomPort* old = Port();
  if (old && old != APort) old->Ledger().Forget(this);
  TCustomPortLink::SetPort(APort);
}

void TCustomDevice::SetAccepting(bool AOpen) {
  FAccepting = AOpen;
  if (TCustomPort* port = Port()) port->Ledger().SetAttemptOpen(this, AOpen);
}

void TCustomDevice::AnswerOwed(SteadyClock::time_point ADeadline) {
  if (AnswersNameTheirRequest()) return;
  if (TCustomPort* port = Port()) port->Ledger().Owe(this, ADeadline, SentFrame());
}

TAnswerLedger::TFrame TCustomDevice::SentFrame() const {
  return {FSentShape, FRequestNumber, FRequest, std::chrono::milliseconds(FSentTimeOut)};
}

bool TCustomDevice::MayBeOwnAnswer(const TAnswerLedger::TAnswerId& AAnswer) {
  std::lock_guard lock(FLock);
  if (AnswersNameTheirRequest()) return true;
  TCustomPort* port = Port();
  if (!port || port->Ledger().MayAnswer(this, FRequestShape, FRequest, AAnswer)) return true;
  FPassedAlike = true;
  return false;
}

bool TCustomDevice::CutAnswer(std::string& ABuffer, TAnswerLedger::TAnswerId* AAnswer) {
  size_t start = 0;
  size_t end = 0;
  if (!FindAnswer(ABuffer, start, end)) return false;
  if (AAnswer) *AAnswer = IdentifyAnswer(ABuffer, start, end);
  ABuffer.erase(0, end);
  return true;
}

bool TCustomDevice::FindAnswer(const std::string&, size_t&, size_t&) { return false; }

TAnswerLedger::TAnswerId TCustomDevice::IdentifyAnswer(const std::string& ABuffer, size_t AStart, size_t AEnd) {
  return {TAnswerLedger::kAnyShape, ABuffer.substr(AStart, AEnd - AStart)};
}

void TCustomDevice::SetAnswerShape(int AShape) {
  std::lock_guard lock(FLock);
  FRequestShape = AShape;
}

int TCustomDevice::AnswerShape() const {
  std::lock_guard lock(FLock);
  return FRequestShape;
}

void TCustomDevice::SetTakenAnswer(size_t AStart, size_t AEnd) {
  std::lock_guard lock(FLock);
  FTakenStart = AStart;
  FTakenEnd = AEnd;
}

bool TCustomDevice::OweIfUnanswered() {
  if (!FUnanswered) return false;
  FUnanswered = false;
  // What the attempt received and did not take (an answer it passed over,
  // the first bytes of one still coming) is counted like what arrives
  // between attempts, before the attempt's own answer is owed: by order,
  // it answers an earlier frame.
  bool unasked = false;
  if (!AnswersNameTheirRequest()) {
    if (FCarried == 0) FLateBuffer = FReceiveBuffer;
    FCarried = 0;
    unasked = CountLateAnswers({});
  }
  // An answer of another shape than the attempt asked for, that nothing
  // on the line can have brought, was its own answer, not as it asked:
  // nothing more is owed for it.
  if (!(unasked && TAnswerLedger::OneShape(FRequestShape)))
    AnswerOwed(FSentAt + std::chrono::milliseconds(2LL * FSentTimeOut));
  return unasked;
}

void TCustomDevice::FollowCarriedHead(const std::string& AData) {
  if (FCarried == 0) return;
  FLateBuffer += AData;
  size_t start = 0;
  size_t end = 0;
  if (FindAnswer(FLateBuffer, start, end)) {
    // An answer that began before the attempt opened is not the attempt's:
    // it is counted (and when nothing can have brought it, the line is out
    // of step).
    TCustomPort* port = Port();
    if (start < FCarried && port) (void)port->Ledger().AnswerArrived(this, IdentifyAnswer(FLateBuffer, start, end));
    FCarried = 0;
    FLateBuffer.clear();
  } else if (FLateBuffer.size() > kReceiveBufferLimit) {
    FCarried = 0;
    FLateBuffer.clear();
  }
}

bool TCustomDevice::CountLateAnswers(const std::string& AData) {
  if (AnswersNameTheirRequest()) return false;
  TCustomPort* port = Port();
  if (!port || !CountsAnswers()) {
    FLateBuffer.clear();
    return false;
  }
  FLateBuffer += AData;
  if (FLateBuffer.size() > kReceiveBufferLimit) FLateBuffer.erase(0, FLateBuffer.size() - kReceiveBufferLimit);
  bool unasked = false;
  TAnswerLedger::TAnswerId answer;
  while (CutAnswer(FLateBuffer, &answer))
    if (port->Ledger().AnswerArrived(this, answer) == TAnswerLedger::TArrival::Unasked) unasked = true;
  return unasked;
}

bool TCustomDevice::Prepare(TCustomDevice* ADevice, uint8_t AAttempt) {
  if (Stopped()) return false;
  if (OnBeforeExecute) return OnBeforeExecute(ADevice, AAttempt);
  return true;
}

void TCustomDevice::DataReceived(const std::string& AData) {
  if (AData.empty()) ChannelError();
  else AcceptBlock(AData);
}

void TCustomDevice::ChannelError() {
  std::lock_guard lock(FLock);
  // Only an open attempt takes the channel error: an idle device keeps the
  // result of its last operation, a stopped one its interruption.
  if (!FAccepting || FStopped) return;
  FLastResult = rcChannelError;
  // The line is gone: nothing more will be answered on it.
  FUnanswered = false;
  SetAccepting(false);
  FReply.Set();
}

void TCustomDevice::AcceptBlock(const std::string& AData) {
  std::lock_guard lock(FLock);
  if (!FAccepting || FStopped || !FBusy) {
    // Nothing awaited: dropped, once counted against the answers owed.
    CountLateAnswers(AData);
    return;
  }
  const int code = FLastResult.Code;
  if (!(code == rcInProgress.Code || (kConfiguratorBuild && code == rcPartialOK.Code))) return;
  FollowCarriedHead(AData);
  FReceiveBuffer += AData;
  try {
    if (FReceiveBuffer.size() > kReceiveBufferLimit) FLastResult = rcBufferOverflow;
    else CheckReply(FReceiveBuffer);
    if (FLastResult.Code != rcInProgress.Code) FReplyPayload = ExtractReply(FReceiveBuffer);
  } catch (const std::exception& e) {
    FLastResult = {1, ShortString(e.what())};
  } catch (...) {
    FLastResult = rcError;
  }
  if (FLastResult.Code == rcInProgress.Code) return;
  // The frame has its answer, unless the device asks to count it as silence.
  const bool taken = !(kConfiguratorBuild && FLastResult.Code == kEndAttemptCode);
  // Where the answer taken ends, when the device told where it lies.
  size_t takenEnd = std::string::npos;
  if (taken) {
    if (TCustomPort* port = Port()) {
      TAnswerLedger& ledger = port->Ledger();
      if (AnswersNameTheirRequest()) {
        ledger.NamedAnswerTaken(this);
      } else {
        size_t start = FTakenStart;
        size_t end = FTakenEnd;
        if (start != std::string::npos) {
          takenEnd = end;
          // The answers the attempt passed over (not what it asked for)
          // came before the one it took: they are counted first, in order.
          if (CountsAnswers()) {
            std::string before = FReceiveBuffer.substr(0, start);
            TAnswerLedger::TAnswerId passed;
            while (CutAnswer(before, &passed)) (void)ledger.AnswerArrived(this, passed);
          }
        } else if (!FindAnswer(FReceiveBuffer, start, end)) {
          start = std::string::npos;
        }
        // Answers come in order: when an earlier attempt still owes one,
        // the answer taken was that one's (the same frame, so the same
        // answer), and this attempt's own is still to come.
        FOwnStillOwed = ledger.AnswerTaken(this, FSentAt + std::chrono::milliseconds(2LL * FSentTimeOut),
                           start != std::string::npos ? IdentifyAnswer(FReceiveBuffer, start, end)
                                                      : TAnswerLedger::TAnswerId{},
                           SentFrame());
      }
    }
    FUnanswered = false;
    FCarried = 0;
  }
  // An intermediate reply keeps the attempt open; anything else decides it.
  if (!(kConfiguratorBuild && FLastResult.Code == rcPartialOK.Code)) {
    SetAccepting(false);
    // Whatever came with the answer that was taken is counted as arriving
    // late: a second answer in the same bytes (a module that answers twice,
    // an answer held back that came just before this one) answers nothing
    // else.
    FLateBuffer.clear();
    if (taken && !AnswersNameTheirRequest()) {
      if (takenEnd != std::string::npos) {
        FLateBuffer = FReceiveBuffer.substr(std::min(takenEnd, FReceiveBuffer.size()));
        CountLateAnswers({});
      } else {
        FLateBuffer = FReceiveBuffer;
        if (CutAnswer(FLateBuffer)) CountLateAnswers({});
        else FLateBuffer.clear();
      }
    }
  }
  FReply.Set();
}

void TCustomDevice::NotifyPacket(bool ASent) {
  std::string packet, data;
  {
    std::lock_guard lock(FLock);
    if (FStopped) return;
    packet = ASent ? FLastFrame : FReceiveBuffer;
    data = ASent ? FRequest : FReplyPayload;
  }
  for (size_t i = 0; i < FListeners.size(); ++i) {
    TDeviceListener* l = FListeners[i];
    auto& h = ASent ? l->OnSendPacket : l->OnReceivePacket;
    if (h) h(this, packet, data);
  }
  auto& own = ASent ? OnSendPacket : OnReceivePacket;
  if (own) own(this, packet, data);
}

int RequestTimeOut(uint16_t AFactor, int ATimeOutMs) {
  const long long ms = static_cast<long long>(AFactor) * std::max(ATimeOutMs, 0);
  return static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

void TCustomDevice::Transact(const std::string& ARequest, uint16_t ATimeOutFactor, uint16_t AAttempts) {
  if (!BeginRequest(ARequest)) return;
  try {
    for (int attempt = 0;; ++attempt) {
      const bool done = RunAttempt(ARequest, attempt, RequestTimeOut(ATimeOutFactor, FTimeOutMs), AAttempts);
      std::lock_guard lock(FLock);
      if (done || FStopped || FLastResult.Code == rcInterrupted.Code || attempt + 1 >= AAttempts) break;
    }
  } catch (const std::exception& e) {
    std::lock_guard lock(FLock);
    FLastResult = {rcError.Code, ShortString(e.what())};
  } catch (...) {
    std::lock_guard lock(FLock);
    FLastResult = rcError;
  }
  EndRequest();
}

bool TCustomDevice::BeginRequest(const std::string& ARequest) {
  std::lock_guard lock(FLock);
  if (FBusy && !FStopped) return false;
  FLastResult = rcInProgress;
  // Busy and the reset of the last stop in one step: a Stop from another
  // thread once the request is busy is never wiped.
  FBusy = true;
  FStopped = false;
  FCancel.Reset();
  FRequest = ARequest;
  ++FRequestNumber;
  FFrameSent = false;
  return true;
}

void TCustomDevice::EndRequest() {
  std::lock_guard lock(FLock);
  // A Stop that came between the waits (in a report handler, before an
  // attempt) ends the request as interrupted, never as still in progress.
  if (FStopped && FLastResult.Code == rcInProgress.Code) FLastResult = rcInterrupted;
  // A stopped attempt's answer still comes.
  OweIfUnanswered();
  SetAccepting(false);
  FStopped = false;
  FBusy = false;
  FRequestShape = TAnswerLedger::kAnyShape;
}

bool TCustomDevice::RunAttempt(const std::string& ARequest, int AAttempt, int ATimeOut, uint16_t AAttempts) {
  FCurrentTimeOut = ATimeOut;
  if (AAttempt > 0) BeforeRetry(static_cast<uint8_t>(AAttempt));
  TResultCode previous;
  {
    std::lock_guard lock(FLock);
    previous = FLastResult;
    FLastResult = rcInProgress;
  }
  if (!Prepare(this, static_cast<uint8_t>(AAttempt))) {
    // Declined: the attempt ends with what Prepare decided, or is skipped.
    return LastResult().Code != rcInProgress.Code;
  }
  switch (SendRequest(ARequest, ATimeOut, AAttempts)) {
    case SendOutcome::Stopped: return true;
    case SendOutcome::Done: return true;
    case SendOutcome::Wait: break;
  }
  TWaitState w;
  w.TimeOut = ATimeOut;
  w.Attempt = AAttempt;
  w.Attempts = AAttempts;
  w.Previous = previous;
  if (WaitForReply(w)) return true;
  return DecideAtTimeOut();
}

bool TCustomDevice::WaitQuietly(SteadyClock::time_point AUntil, const TEvent* AAlso,
                               const std::function<void()>& AEachStep) {
  using std::chrono::milliseconds;
  for (;;) {
    if (Stopped()) return false;
    const auto now = LineClock().Now();
    if (now >= AUntil) return true;
    // A stop ends the wait at once.
    const auto step = std::min<SteadyClock::duration>(milliseconds(100), AUntil - now);
    const int which = LineClock().WaitAny({AAlso, &FCancel, FExtraWait},
                                      std::chrono::duration_cast<milliseconds>(step) + milliseconds(1));
    if (which == 0) return true;
    if (which > 0) return false;
    RunWaitHook();
    if (AEachStep) AEachStep();
  }
}

void TCustomDevice::ReportLineWait(TWaitFor AFor, SteadyClock::time_point ASince, SteadyClock::time_point ABound) {
  using std::chrono::milliseconds;
  const auto ms = [](SteadyClock::duration d) {
    return static_cast<int32_t>(std::clamp<long long>(std::chrono::duration_cast<milliseconds>(d).count(), 0,
                                                      std::numeric_limits<int32_t>::max()));
  };
  if (ExternalWaitProc2) {
    TExtWaitProcParams p;
    p.WaitFor = AFor;
    p.TimeOut = ms(ABound - ASince);
    p.Left = ms(ABound - LineClock().Now());
    p.CancelEvent = &FCancel;
    p.PrevResult = rcInProgress;
    ExternalWaitProc2(this, p);
  }
  if (ExternalWaitProc) ExternalWaitProc(this, 0, 0);
}

TLineClock& TCustomDevice::LineClock() {
  TCustomPort* port = Port();
  return port ? port->LineClock() : TLineClock::Steady();
}

bool TCustomDevice::LineOutOfStep() {
  TCustomPort* port = Port();
  return port && port->Ledger().OutOfStep();
}

unsigned long long TCustomDevice::LineMarks() {
  TCustomPort* port = Port();
  return port ? port->Ledger().Marks() : 0;
}

void TCustomDevice::ConfirmLineInStep(unsigned long long AMarksBefore) {
  if (TCustomPort* port = Port()) port->Ledger().ConfirmInStep(AMarksBefore);
}

void TCustomDevice::MarkLineOutOfStep() {
  if (TCustomPort* port = Port()) port->Ledger().MarkOutOfStep();
}

std::set<int> TCustomDevice::LineShapesInUse() {
  TCustomPort* port = Port();
  return port ? port->Ledger().ShapesInUse() : std::set<int>();
}

bool TCustomDevice::LineMayBringLost(int AShape) {
  TCustomPort* port = Port();
  return port && port->Ledger().LostFits(AShape);
}

void TCustomDevice::OwnAnswerStillOwed() {
  std::lock_guard lock(FLock);
  // Where the ledger counted the answer as an earlier frame's, it owes the
  // attempt's own already: owed twice, the one its answer leaves would be
  // waited for until its bound.
  if (!FOwnStillOwed) AnswerOwed(FSentAt + std::chrono::milliseconds(2LL * FSentTimeOut));
  FOwnStillOwed = true;
}

bool TCustomDevice::LineMayBringCopyOf(const std::string& ARequestText) {
  TCustomPort* port = Port();
  return port && port->Ledger().SameRequestMayBringCopy(this, ARequestText);
}

bool TCustomDevice::LineMayBringError() {
  TCustomPort* port = Port();
  return port && port->Ledger().MayBringError();
}

bool TCustomDevice::AwaitOwedAnswers() { return WaitForOwedAnswers(0, 0) == LineWait::Ready; }

bool TCustomDevice::AwaitLineForRequest(int ATimeOutMs, uint16_t AAttempts) {
  if (AnswersNameTheirRequest()) return true;
  {
    // A stop from while the device was idle is forgotten here, as the
    // next request would forget it; one that comes during the wait ends it.
    std::lock_guard lock(FLock);
    if (!FBusy) {
      FStopped = false;
      FCancel.Reset();
    }
  }
  switch (WaitForOwedAnswers(ATimeOutMs, QuietBound(ATimeOutMs, AAttempts))) {
    case LineWait::Ready: return true;
    case LineWait::NotQuiet: SetResult(rcLineNotQuiet); return false;
    case LineWait::Stopped: break;
  }
  SetResult(rcInterrupted);
  return false;
}

long long TCustomDevice::QuietBound(int ATimeOut, uint16_t AAttempts) {
  return (std::max<long long>(AAttempts, 1) + 1) * ATimeOut;
}

TCustomDevice::LineWait TCustomDevice::WaitForOwedAnswers(int AQuietFor, long long AQuietBound) {
  TCustomPort* port = Port();
  if (!port) return Stopped() ? LineWait::Stopped : LineWait::Ready;
  TAnswerLedger& ledger = port->Ledger();
  SteadyClock::time_point quietBound{};
  // The answers owed when the wait began are waited for, each up to its
  // bound (and the block that brings the last of them, the time to reach
  // every device on the port): this part of the wait ends by then, whatever
  // another device on the port sends meanwhile (its own owed answers are
  // its own to wait for).
  std::optional<SteadyClock::time_point> owedBound;
  // The part of the wait shown last, and since when.
  std::optional<TWaitFor> shown;
  SteadyClock::time_point shownSince{};
  SteadyClock::time_point lastShown{};
  for (;;) {
    // Reset before the look, so that an answer counted after it wakes the
    // wait at once.
    ledger.ResetChanged();
    // Nothing comes on a closed port: the request goes on (and its frame
    // fails to leave) at once.
    if (!port->Active()) break;
    SteadyClock::time_point until = ledger.OwedUntil();
    if (!owedBound) owedBound = until == SteadyClock::time_point{} ? until : until + TAnswerLedger::kDelivery;
    // Owed since the wait began (another device's requests): not this
    // wait's to wait for beyond its own bound.
    if (until > *owedBound) until = LineClock().Now() < *owedBound ? *owedBound : SteadyClock::time_point{};
    TWaitFor waitFor = TWaitFor::OwedAnswers;
    SteadyClock::time_point bound = *owedBound;
    if (until == SteadyClock::time_point{}) {
      // Newly out of step, answers may come that nothing owes any more:
      // the line must be quiet for one time-out first, so that they drain
      // instead of being taken. A line in step, or one that has drained
      // since its last mark, does not wait.
      if (AQuietFor <= 0 || !ledger.Undrained()) break;
      const auto now = LineClock().Now();
      until = ledger.QuietSince() + std::chrono::milliseconds(AQuietFor);
      if (until <= now) {
        ledger.Drained();
        break;
      }
      // Every block that arrives (noise too) starts the quiet time again:
      // a line that never goes quiet ends the wait at its own bound.
      if (quietBound == SteadyClock::time_point{}) quietBound = now + std::chrono::milliseconds(AQuietBound);
      if (now >= quietBound) return LineWait::NotQuiet;
      until = std::min(until, quietBound);
      waitFor = TWaitFor::QuietLine;
      bound = quietBound;
    }
    // The person sees what the request waits for, and how long at most,
    // before its first frame leaves.
    const auto now = LineClock().Now();
    const auto report = [&] {
      lastShown = LineClock().Now();
      ReportLineWait(waitFor, shownSince, bound);
    };
    // Once as each part begins, and then a step apart (the wait wakes
    // whenever something arrives, which tells nothing new).
    if (waitFor != shown) {
      shown = waitFor;
      shownSince = now;
      report();
    } else if (now - lastShown >= std::chrono::milliseconds(100)) {
      report();
    }
    // Nothing is accepted meanwhile (no attempt is open): what arrives is
    // counted off and dropped (and wakes the wait).
    if (!WaitQuietly(until, &ledger.Changed(), report)) return LineWait::Stopped;
    RunWaitHook();
  }
  // The hook may have stopped the request.
  return Stopped() ? LineWait::Stopped : LineWait::Ready;
}

TCustomDevice::SendOutcome TCustomDevice::SendRequest(const std::string& ARequest, int ATimeOut, uint16_t AAttempts) {
  bool wait = false;
  {
    std::lock_guard lock(FLock);
    wait = !FFrameSent && !AnswersNameTheirRequest();
  }
  // Answers still owed on the line (to this device or another) could be
  // taken for this request's, and nothing in them tells: they are counted
  // off, or waited out to their bound, before the request's first frame
  // leaves. A retry of the same frame does not wait: an answer to the same
  // frame answers it, and the one it did not take stays owed. The wait for
  // a quiet line may take as long as the request's attempts would, and the
  // one time-out of quiet more.
  const LineWait line =
      wait ? WaitForOwedAnswers(ATimeOut, QuietBound(ATimeOut, AAttempts)) : LineWait::Ready;
  if (line == LineWait::NotQuiet) {
    std::lock_guard lock(FLock);
    // No frame left: nothing is owed.
    FLastResult = FStopped ? rcInterrupted : rcLineNotQuiet;
    SetAccepting(false);
    return SendOutcome::Done;
  }
  if (line == LineWait::Stopped) {
    std::lock_guard lock(FLock);
    FLastResult = rcInterrupted;
    FStopped = true;
    SetAccepting(false);
    return SendOutcome::Stopped;
  }
  {
    std::lock_guard lock(FLock);
    FReceiveBuffer.clear();
    FReplySearch.Reset();
    FAsciiSearch.Reset();
    FReplyPayload.clear();
    FTakenStart = FTakenEnd = std::string::npos;
    FPassedAlike = false;
  }
  std::string frame = BuildRequest(ARequest);
  {
    // The attempt opens here, before the frame leaves: a port that
    // delivers its answer inside Send (UDP) finds it open.
    std::lock_guard lock(FLock);
    // A stopped request sends nothing more (the stop may have come during
    // the wait above, or while the frame was built); a frame that leaves
    // past this point owes its answer if stopped.
    if (FStopped) {
      FLastResult = rcInterrupted;
      SetAccepting(false);
      return SendOutcome::Stopped;
    }
    FLastFrame = frame;
    FReply.Reset();
    // Bytes that came while no attempt was open and are not a whole answer
    // may be the first of one whose rest comes now. A retry sends the same
    // frame, so that answer answers it too: it is the retry's to take. The
    // first frame of a request follows it until it is whole and counts it,
    // never takes it.
    if (FFrameSent && !AnswersNameTheirRequest()) {
      FReceiveBuffer = std::move(FLateBuffer);
      FLateBuffer.clear();
      FCarried = 0;
    } else {
      FCarried = FLateBuffer.size();
    }
    SetAccepting(FLastResult.Code == rcInProgress.Code);
    FFrameSent = true;
    FUnanswered = FAccepting;
    FOwnStillOwed = false;
    FSentAt = LineClock().Now();
    FSentTimeOut = ATimeOut;
    FSentShape = FRequestShape;
    if (FAccepting && !AnswersNameTheirRequest())
      if (TCustomPort* port = Port()) port->Ledger().FrameSent(this, FRequestShape, FRequestNumber);
  }
  // Never under the engine's lock: the answer may arrive inside Send.
  if (TCustomPort* port = Port()) {
    try {
      port->Send(frame);
    } catch (...) {
      // The frame did not leave (a closed socket): nothing is owed for it.
      std::lock_guard lock(FLock);
      FUnanswered = false;
      SetAccepting(false);
      throw;
    }
  } else {
    ChannelError();
  }
  NotifyPacket(true);

  std::lock_guard lock(FLock);
  if (FStopped) {
    FLastResult = rcInterrupted;
    SetAccepting(false);
    return SendOutcome::Stopped;
  }
  if (FStopAfterSend) {
    // Sent and done, unless the write failed: that channel error stands
    // rather than a success for a frame that never left. Nothing is owed
    // for a frame that asks for no answer.
    if (FLastResult != rcChannelError) FLastResult = rcOK;
    FUnanswered = false;
    SetAccepting(false);
    return SendOutcome::Done;
  }
  return SendOutcome::Wait;
}

TCustomDevice::ReplyOutcome TCustomDevice::TakeReply() {
  std::unique_lock lock(FLock);
  const int code = FLastResult.Code;
  if constexpr (kConfiguratorBuild) {
    if (code == rcPartialOK.Code) {
      FLastResult = rcInProgress;
      FReply.Reset();
      lock.unlock();
      NotifyPacket(false);
      return ReplyOutcome::KeepWaiting;
    }
    if (code == kEndAttemptCode) {
      FLastResult = rcInProgress;
      SetAccepting(false);
      FReply.Reset();
      return ReplyOutcome::Silence;
    }
  }
  if (code == rcInProgress.Code) FLastResult = rcOK;
  SetAccepting(false);
  lock.unlock();
  NotifyPacket(false);
  return ReplyOutcome::Done;
}

bool TCustomDevice::WaitForReply(const TWaitState& AWait) {
  using std::chrono::milliseconds;
  TLineClock& clock = LineClock();
  const long long timeout = AWait.TimeOut;
  auto start = clock.Now();
  auto elapsed = [&] { return std::chrono::duration_cast<milliseconds>(clock.Now() - start).count(); };
  for (;;) {
    const long long spent = elapsed();
    if (spent >= timeout) return false;
    const auto step = std::min<long long>(100, timeout - spent);
    const int which = clock.WaitAny({&FReply, &FCancel, FExtraWait}, milliseconds(step));
    bool done = false;
    if (which == 0) {
      const ReplyOutcome r = TakeReply();
      if (r == ReplyOutcome::KeepWaiting) {
        // An intermediate reply: the time-out starts again, and this step
        // calls no wait procedure.
        start = clock.Now();
        continue;
      }
      if (r == ReplyOutcome::Silence) return false;
      done = true;
    } else if (which > 0) {
      std::lock_guard lock(FLock);
      FLastResult = rcInterrupted;
      FStopped = true;
      SetAccepting(false);
      done = true;
    } else {
      RunWaitHook();
    }
    // The full wait state after every step, the deciding one included (it
    // carries the reply payload).
    if (ExternalWaitProc2) {
      TExtWaitProcParams p;
      p.TimeOut = AWait.TimeOut;
      p.Left = static_cast<int32_t>(std::max<long long>(0, timeout - elapsed()));
      p.Attempts = AWait.Attempts;
      p.Attempt = AWait.Attempt;
      p.Frame = LastFrame();
      p.Reply = ReplyPayload();
      p.CancelEvent = &FCancel;
      p.PrevResult = AWait.Previous;
      ExternalWaitProc2(this, p);
    }
    if (done) return true;
    if (ExternalWaitProc) ExternalWaitProc(this, 0, 0);
  }
}

bool TCustomDevice::DecideAtTimeOut() {
  // The time is up. Decide the attempt exactly once: a reply the worker
  // decided just now still counts; otherwise the attempt is closed, so that
  // a late reply can never decide the next one.
  std::unique_lock lock(FLock);
  const int code = FLastResult.Code;
  const bool decided =
      !FAccepting && code != rcInProgress.Code && !(kConfiguratorBuild && code == kEndAttemptCode) && !FStopped;
  const bool partial = kConfiguratorBuild && code == rcPartialOK.Code;
  if (decided && !partial && FReply.IsSet()) {
    lock.unlock();
    const bool done = TakeReply() == ReplyOutcome::Done;
    lock.lock();
    if (done) return true;
  }
  SetAccepting(false);
  if (FStopped) {
    FLastResult = rcInterrupted;
    return true;
  }
  FLastResult = rcNoAnswer;
  // Unanswered in its time: its answer may still come, up to two time-outs
  // after the frame left. An attempt that asked for answers of one shape
  // and got only others that nothing on the line can have brought was
  // answered, just not as it asked: not what its request asked for.
  if (OweIfUnanswered() && TAnswerLedger::OneShape(FRequestShape)) FLastResult = rcUnknownPacket;
  // It passed over an answer that may have been its own: that is what
  // happened, should no retry get an answer (one whose copy may no longer
  // come can).
  if (FPassedAlike && FLastResult == rcNoAnswer) FLastResult = rcAnswerNotToldApart;
  return false;
}

void TCustomDevice::ReadMemory(uint32_t AAddress, uint16_t ACount, uint8_t AMemType, std::string& AData) {
  AData.clear();
  uint32_t address = AAddress;
  uint32_t remaining = ACount;
  while (remaining > 0) {
    const auto chunk = static_cast<uint8_t>(std::min<uint32_t>(FBlockSize, remaining));
    std::string part;
    ReadBlock(address, chunk, AMemType, part);
    const bool ok = LastResult().Code == rcOK.Code;
    if (ok) AData += part;
    remaining -= chunk;
    address += chunk;
    if (!ok) break;
  }
}

void TCustomDevice::WriteMemory(uint32_t AAddress, const std::string& AData, uint32_t ACount, uint8_t AMemType) {
  uint32_t address = AAddress;
  uint32_t remaining = ACount;
  while (remaining > 0) {
    const auto chunk = static_cast<uint8_t>(std::min<uint32_t>(FBlockSize, remaining));
    const size_t pos = 2 * static_cast<size_t>(address - AAddress);
    const std::string part = pos < AData.size() ? AData.substr(pos, 2 * static_cast<size_t>(chunk)) : std::string();
    WriteBlock(address, part, chunk, AMemType);
    remaining -= chunk;
    address += chunk;
    if (LastResult().Code != rcOK.Code) break;
  }
}

int TCustomDevice::ShowError(const std::string& ACaption, const std::string& AText, unsigned AFlags,
                             const std::vector<int>& AAccepted) {
  const TResultCode r = LastResult();
  if (r.Text.empty() || std::find(AAccepted.begin(), AAccepted.end(), r.Code) != AAccepted.end()) return -1;
  auto notifier = FNotifier ? FNotifier : DefaultUserNotifier();
  if (!notifier) return 0;
  return notifier->MessageBox(r.Text + "\r" + ShortString(AText), ShortString(ACaption), AFlags);
}

// ---------------------------------------------------------------- TDevice

TDevice::~TDevice() = default;

void TDevice::SetEprom(const TCustomEprom& AEprom) {
  if (FEprom && FEprom.get() != &AEprom) FEprom->Assign(AEprom);
}

void TDevice::FireDetail(TDeviceDetailMode AMode, const std::string& AStr, int32_t ATryNumber) {
  if (OnDetailedInfo) OnDetailedInfo(this, AMode, AStr, ATryNumber);
}

void TDevice::BeginDetail(const std::string& AText) {
  FDetailText = AText;
  FireDetail(dmStart, AText, 0);
}

void TDevice::RestartDetail() { FireDetail(dmStart, FDetailText, 0); }

void TDevice::EndDetail() {
  const TResultCode r = LastResult();
  FireDetail(r.Code != rcOK.Code ? dmDoneFail : dmDoneOK, r.Text, 0);
}

void TDevice::BeforeRetry(uint8_t AAttempt) { FireDetail(dmRepeat, FDetailText, AAttempt); }

void TDevice::BeginAction(uint8_t AActionCode, const std::string& AActionStr, int32_t AActionSize,
                          uint8_t AActionType) {
  FDetailText = ShortString(AActionStr);
  if (OnAction) OnAction(this, AActionCode, FDetailText, AActionSize, AActionType);
  const auto listeners = Listeners();
  for (TDeviceListener* l : listeners)
    if (l->OnAction) l->OnAction(this, AActionCode, FDetailText, AActionSize, AActionType);
}

}  // namespace zem
