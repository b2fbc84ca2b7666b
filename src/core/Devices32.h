#pragma once

// Result codes and the request/reply engine under every device class.
//
// TCustomDevice is a port link: Transact frames a request (BuildRequest),
// sends it on the port and waits on the caller's thread for the reply that
// DataReceived assembles on the port's worker thread, with a time-out per
// attempt, a number of attempts and a cancel signal (Stop). Every operation
// ends in LastResult; failures are codes, never exceptions.
//
// Late answers. An attempt that times out may still be answered later. Where
// a device's answers name their request (a sender number that CheckReply
// checks), a late answer can never be taken for another request and nothing
// waits for it: a lost answer costs its time-out and the retry. Where they
// cannot be told apart (AnswersNameTheirRequest false), every attempt that
// timed out or was stopped owes an answer on the port's ledger
// (AnswerLedger.h) until two of its time-outs after its frame left; the
// owed answers are counted off as they arrive (CutAnswer), and a request's
// first frame that leaves waits until those owed on the port when it began
// waiting have come or passed their bound. An answer later than that bound
// counts as lost, and the line is then out of step: the next first frame
// also waits for a quiet line, at most as long as the request's attempts
// would and one time-out more (else rcLineNotQuiet), and a write to such a
// device confirms itself by reading back. A device that can tell its
// answers' shape (SetAnswerShape, IdentifyAnswer) takes only an answer of
// the shape its request asked for, and keeps its requests clear of the
// shapes whose answers may still come (LineShapesInUse);
// where the shape cannot tell, it passes over an answer like one that
// another request took while its copy may still come (MayBeOwnAnswer).
//
// Threads: Transact, ReadMemory, WriteMemory and the events run on the
// caller's thread; DataReceived, and through it CheckReply, ExtractReply and
// CutAnswer, run on the port's worker thread under the engine's lock. Stop
// may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/PacketFrame.h"
#include "core/Port.h"
#include "platform/BuildConfig.h"
#include "platform/Event.h"
#include "platform/UserInterface.h"

namespace zem {

// ---------------------------------------------------------------- results

struct TResultCode {
  int Code = 0;
  std::string Text;
  bool operator==(const TResultCode&) const = default;
};

inline const TResultCode rcOK{0, "OK"};
inline const TResultCode rcError{1, "ошибка"};
inline const TResultCode rcNoAnswer{2, "нет ответа от устройства"};
inline const TResultCode rcInProgress{3, ""};
inline const TResultCode rcChannelInitError{4, "ошибка инициализации канала связи"};
inline const TResultCode rcInterrupted{6, "прерывание выполнения команды"};
inline const TResultCode rcModemCommand{7, "команда от модема"};
inline const TResultCode rcIdentError{8, "ошибка идентификации устройства"};
inline const TResultCode rcBadDateTime{9, "некорректное значение даты/времени"};
inline const TResultCode rcBadParameters{10, "некорректные значения входных параметров"};
inline const TResultCode rcBadValueFormat{11, "некорректный формат значения"};
inline const TResultCode rcBufferOverflow{12, "переполнен буфер приема"};
inline const TResultCode rcChecksumError{13, "ошибка контрольной суммы"};
inline const TResultCode rcNoRecord{14, "нет записи"};
inline const TResultCode rcCannotNow{15, "невозможно выполнить команду сейчас"};
inline const TResultCode rcHardwareFault{16, "неисправность оборудования"};
inline const TResultCode rcExecutionError{17, "ошибка выполнения команды"};
inline const TResultCode rcWrongDeviceNumber{18, "неверный номер устройства"};
inline const TResultCode rcUnknownPacket{19, "неизвестный пакет"};
inline const TResultCode rcRecordChecksumError{20, "ошибка контрольной суммы записи"};
inline const TResultCode rcWrongCommand{21, "неверная команда"};
// Configurator's build only (it is not in the updater's table).
inline const TResultCode rcSessionNotOpen{22, "не открыт сеанс связи"};
inline const TResultCode rcBadMeterType{1, "Недопустимый тип счетчика"};
inline const TResultCode rcTariffMismatch{0x3E9, "Тарифное расписание не совпадает"};
// Configurator's build only: an intermediate reply, the engine keeps waiting.
inline const TResultCode rcPartialOK{23, "P OK"};
// Configurator's build: a reply check that sets this code ends the attempt
// as unanswered at once (there is no named constant).
inline constexpr int kEndAttemptCode = 24;

// The build's table of named results in declaration order (23 entries in
// the updater's build, 25 in the configurator's).
const std::vector<TResultCode>& ResultCodeTable();

// Results of the controller's record and configuration checks (not in the
// table: they are set with their texts where the check fails).
inline const TResultCode rcRecordChecksumBad{201, "некорректная КС записи"};
inline const TResultCode rcRecordDateBad{202, "некорректная дата записи"};
inline const TResultCode rcRecordLengthBad{203, "некорректная длина записи"};
inline const TResultCode rcConfigurationBad{204, "Конфигурация неверная!"};

// The result of a port that delivered the channel error.
inline const TResultCode rcChannelError{1, "Ошибка канала передачи данных"};
// A request that could not leave because the line, out of step, did not go
// quiet within the time its attempts would have taken (bytes keep coming):
// an answer to it could not be told from the stragglers. As no answer came,
// it is the no-answer code (not in the table).
inline const TResultCode rcLineNotQuiet{rcNoAnswer.Code, "линия связи не затихает"};

// A request whose last attempt passed over an answer it could not tell
// from another request's (an answer like one that another request got,
// while a copy of that may still come) and got no other in its time: that
// answer may have been its own.
inline const TResultCode rcAnswerNotToldApart{rcError.Code, "ответ модуля не отличить от ответа на другой запрос"};

// Receive buffer limit in characters.
inline constexpr size_t kReceiveBufferLimit = kConfiguratorBuild ? 15000 : 5000;

// At most 255 characters (not bytes) of a UTF-8 text.
std::string ShortString(const std::string& AText);

// ---------------------------------------------------------------- engine

// The wait of one attempt: the factor times the time-out in milliseconds,
// computed in 64 bits and held at INT_MAX (a negative time-out counts 0).
int RequestTimeOut(uint16_t AFactor, int ATimeOutMs);

class TCustomDevice;
class TCustomEprom;

enum TDeviceDetailMode { dmStart = 0, dmRepeat = 1, dmDoneOK = 2, dmDoneFail = 3 };

// What a wait procedure is called from.
enum class TWaitFor {
  Reply,        // an attempt's wait for its answer
  OwedAnswers,  // the wait before a request's first frame for the answers earlier frames still owe
  QuietLine,    // ... and then for a line quiet for one time-out (it was out of step)
};

struct TExtWaitProcParams {
  // Reply: the attempt's time-out, ms. Otherwise how long that wait may
  // last at most, from when it began, and Left the ms to its bound.
  int32_t TimeOut = 0;
  int32_t Left = 0;           // ms left, not below 0
  int32_t Attempts = 0;       // attempts allowed
  int32_t Attempt = 0;        // current attempt, from 0
  std::string Frame;          // the frame sent
  std::string Reply;          // the reply payload so far
  const TEvent* CancelEvent = nullptr;
  TResultCode PrevResult;     // (3, empty) for the first attempt, else the previous outcome
  TWaitFor WaitFor = TWaitFor::Reply;
};

using TPacketEvent = std::function<void(TCustomDevice* ADevice, const std::string& APacket, const std::string& AData)>;
using TDeviceActionEvent = std::function<void(TCustomDevice* ADevice, uint8_t AActionCode,
                                              const std::string& AActionStr, int32_t AActionSize, uint8_t AActionType)>;
using TExecuteEvent = std::function<bool(TCustomDevice* ADevice, uint8_t ATranasction)>;
using TExternalWaitProc = std::function<void(TCustomDevice* ADevice, int32_t ATimeOut, uint8_t ATransaction)>;
using TExternalWaitProc2 = std::function<void(TCustomDevice* ADevice, TExtWaitProcParams& AParams)>;
using TDetailInfoEvent = std::function<void(TCustomDevice* ADevice, TDeviceDetailMode AMode, const std::string& AStr,
                                            int32_t ATryNumber)>;

// Takes a device's packet and action events without taking its event
// properties. Handlers run on the thread that runs Transact.
class TDeviceListener {
 public:
  TDeviceListener() = default;
  TDeviceListener(const TDeviceListener&) = delete;
  TDeviceListener& operator=(const TDeviceListener&) = delete;
  virtual ~TDeviceListener();

  TCustomDevice* Device() const { return FDevice; }
  // Removes the listener from the old device's list and appends it to the
  // new one's.
  void SetDevice(TCustomDevice* ADevice);

  TPacketEvent OnReceivePacket;
  TPacketEvent OnSendPacket;
  TDeviceActionEvent OnAction;

 private:
  friend class TCustomDevice;
  TCustomDevice* FDevice = nullptr;
};

class TCustomDevice : public TCustomPortLink {
 public:
  TCustomDevice();
  // Stops, detaches every listener (the last first) and the port.
  ~TCustomDevice() override;

  // Port link.
  // Leaves the old port's ledger what this device owed there.
  void SetPort(TCustomPort* APort) override;
  void DataReceived(const std::string& AData) override;  // worker thread
  void DataSent(const std::string& AData) override {}
  void ChannelError() override;                          // as an empty block

  // Sends ARequest framed by BuildRequest and waits for the reply, up to
  // AAttempts attempts (0 still makes one) of ATimeOutFactor × TimeOut each.
  // A nested call while one runs (and no stop is pending) does nothing.
  virtual void Transact(const std::string& ARequest, uint16_t ATimeOutFactor, uint16_t AAttempts);
  // Ends a waiting Transact at once with rcInterrupted; while idle it only
  // sets the code, which the next Transact clears. Any thread.
  void Stop();
  virtual bool Prepare(TCustomDevice* ADevice, uint8_t AAttempt);

  // Block-wise memory access over ReadBlock/WriteBlock in chunks of
  // BlockSize bytes; stops at the first result other than 0.
  virtual void ReadMemory(uint32_t AAddress, uint16_t ACount, uint8_t AMemType, std::string& AData);
  virtual void WriteMemory(uint32_t AAddress, const std::string& AData, uint32_t ACount, uint8_t AMemType);

  // Shows LastResult.Text + "\r" + AText in a message box through the
  // notifier and returns its answer; -1 without showing anything when the
  // code is in AAccepted or the text is empty; 0 when no notifier is
  // installed.
  virtual int ShowError(const std::string& ACaption, const std::string& AText, unsigned AFlags,
                        const std::vector<int>& AAccepted);
  // The notifier for ShowError; none means the process-wide default.
  void SetNotifier(std::shared_ptr<UserNotifier> ANotifier) { FNotifier = std::move(ANotifier); }

  TResultCode LastResult() const;
  // The last operation ended with rcOK.
  bool Succeeded() const { return LastResult().Code == rcOK.Code; }
  void SetResult(int ACode, const std::string& AText);
  void SetResult(const TResultCode& AResult) { SetResult(AResult.Code, AResult.Text); }

  // The published time-out in whole seconds (a remainder counts as one
  // more); tests use the millisecond form.
  int TimeOut() const;
  void SetTimeOut(uint8_t ASeconds) { FTimeOutMs = ASeconds * 1000; }
  int TimeOutMs() const { return FTimeOutMs; }
  void SetTimeOutMs(int AMs) { FTimeOutMs = AMs; }
  uint8_t Transactions() const { return FTransactions; }
  void SetTransactions(uint8_t V) { FTransactions = V; }
  bool StopAfterSend() const { return FStopAfterSend; }
  void SetStopAfterSend(bool V) { FStopAfterSend = V; }
  // Kept within 1..255: a chunk travels in one byte.
  uint16_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(uint16_t V);
  // A third event that ends a wait like Stop does (null = none).
  void SetExtraWaitHandle(const TEvent* AEvent) { FExtraWait = AEvent; }

  bool Busy() const;
  bool Stopped() const;
  int CurrentTimeOut() const { return FCurrentTimeOut; }
  std::string LastFrame() const;
  std::string ReceiveBuffer() const;
  std::string ReplyPayload() const;
  const TEvent& CancelEvent() const { return FCancel; }

  const std::vector<TDeviceListener*>& Listeners() const { return FListeners; }

  // The process-wide wait hook, called between the wait steps of every
  // Transact (at most 100 ms apart); the programs process their window
  // events there. Tests install none.
  static void SetWaitHook(std::function<void()> AHook);
  // Runs the installed hook (nothing when none is): other waits on the
  // programs' thread (the modem's) call it too, so the windows stay live.
  static void CallWaitHook();

  TPacketEvent OnSendPacket;
  TPacketEvent OnReceivePacket;
  TDeviceActionEvent OnAction;
  TExecuteEvent OnBeforeExecute;
  TExternalWaitProc ExternalWaitProc;  // called with zeros
  TDetailInfoEvent OnDetailedInfo;
  TExternalWaitProc2 ExternalWaitProc2;

 protected:
  virtual void ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) = 0;
  virtual void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) = 0;
  virtual std::string BuildRequest(const std::string& ARequest) = 0;
  virtual void BeforeRetry(uint8_t AAttempt) = 0;
  virtual std::string ExtractReply(const std::string& ABuffer) = 0;
  // Decides LastResult from the receive buffer (worker thread, under the
  // engine's lock: call SetResult, not Transact); leaving code 3 keeps
  // waiting. May change the buffer.
  virtual void CheckReply(std::string& ABuffer) = 0;

  // Packet reports: nothing while stopped; listeners first, then the event.
  void NotifyPacket(bool ASent);

  using SteadyClock = std::chrono::steady_clock;
  // Whether every answer names the request it answers, so that CheckReply
  // never takes an answer meant for another request (a sender number that
  // it checks). Such a device keeps its own account of late answers
  // (AnswerOwed) and no request waits for them. Default: false.
  virtual bool AnswersNameTheirRequest() const { return false; }
  // The open attempt's frame went unanswered in its time, or its request
  // was stopped: its answer may still come until ADeadline (two time-outs
  // after the frame left). Default: owed on the port's ledger, unless the
  // answers name their request. Caller's thread, under the engine's lock.
  virtual void AnswerOwed(SteadyClock::time_point ADeadline);
  // The answer that the last attempt took may have been another frame's (a
  // module's error, which something else on the line could have brought):
  // the attempt's own is owed until its bound, as an unanswered attempt's,
  // and the next request waits for it. Called once the request has ended:
  // the debt is of the shape that attempt's frame asked for, so that an
  // answer of another shape is never counted as it.
  void OwnAnswerStillOwed();
  // Finds the first whole answer of this device (to whatever request) in
  // ABuffer: it begins at AStart and ends before AEnd. Worker thread, under
  // the engine's lock: it counts the owed answers as they arrive while no
  // attempt is open. Default: finds none, so owed answers are waited for up
  // to their bound.
  virtual bool FindAnswer(const std::string& ABuffer, size_t& AStart, size_t& AEnd);
  // Whether FindAnswer finds this device's answers, so that what arrives
  // between attempts is counted (and a retry may take an answer that began
  // before it). Default: false, and such bytes are dropped.
  virtual bool CountsAnswers() const { return false; }
  // Cuts the first whole answer and everything before it off the front of
  // ABuffer (and tells what the answer is, when asked); false, leaving
  // ABuffer as it is, when it holds none.
  bool CutAnswer(std::string& ABuffer, TAnswerLedger::TAnswerId* AAnswer = nullptr);
  // What the whole answer at [AStart, AEnd) of ABuffer is, as far as
  // anything can tell without its request: its shape (see SetAnswerShape)
  // and its content. Worker thread, under the engine's lock. Default: any
  // shape, its bytes.
  virtual TAnswerLedger::TAnswerId IdentifyAnswer(const std::string& ABuffer, size_t AStart, size_t AEnd);
  // The shape of the answers the next request asks for (kept until that
  // request ends; then any again), for a device that tells its answers
  // apart by their shape: its CheckReply takes only an answer of that shape
  // (or one that fits any) and passes over the others, which are counted
  // as the answers of earlier frames. A request of one shape whose attempt
  // got only answers that nothing on the line can have brought ends with
  // rcUnknownPacket rather than rcNoAnswer.
  void SetAnswerShape(int AShape);
  int AnswerShape() const;
  // Whether an answer like AAnswer may be the running request's own, as far
  // as its content tells (CheckReply, under the engine's lock): not when it
  // may be a copy of an answer that a frame of another request took
  // (TAnswerLedger::MayAnswer). A request of kResultOnlyShape asks for a
  // result alone, the same for every such request, and a write confirms
  // itself by reading back. An attempt that passed over such an answer and
  // got no other in its time may have passed over its own: it ends with
  // rcAnswerNotToldApart, and a retry, once that copy may no longer come,
  // can take it.
  bool MayBeOwnAnswer(const TAnswerLedger::TAnswerId& AAnswer);
  // Where the answer CheckReply took lies in the receive buffer, for a
  // device whose CheckReply may pass over answers before it (under the
  // engine's lock). Untold, the first whole answer is taken to be it.
  void SetTakenAnswer(size_t AStart, size_t AEnd);
  // The answer shapes that a frame must not ask for now (the port's
  // ledger: those whose answers may still come).
  std::set<int> LineShapesInUse();
  // Whether an answer lost on the port's line, which may still come, would
  // fit a frame of AShape (the port's ledger).
  bool LineMayBringLost(int AShape);
  // Whether anything on the port's line may still bring a module's error
  // (the port's ledger): where nothing may, an error is its frame's own.
  bool LineMayBringError();
  // Whether a copy may still come of an answer that this device's request
  // ARequestText got (the port's ledger).
  bool LineMayBringCopyOf(const std::string& ARequestText);
  // Waits, in steps of at most 100 ms with the wait hook (and AEachStep,
  // when given) between them, until AUntil, or until AAlso is set (when
  // given; true). False when a stop or the extra handle ended the wait.
  bool WaitQuietly(SteadyClock::time_point AUntil, const TEvent* AAlso = nullptr,
                   const std::function<void()>& AEachStep = {});
  // The clock of the port's line (the steady one without a port): every
  // time-out and bound of the engine is measured by it.
  TLineClock& LineClock();
  // Whether the port's line is out of step (AnswerLedger.h): answers may
  // have been taken for the wrong request since it was last confirmed.
  bool LineOutOfStep();
  // Waits until the answers owed on the port when it began have come or
  // passed their bound (which marks the line), so that what a finished
  // read saw is judged whole; bounded by those answers' bounds, whatever
  // another device on the port owes meanwhile. False when a stop or the
  // extra handle ended the wait.
  bool AwaitOwedAnswers();
  // The wait that a request's first frame makes (SendRequest), made before
  // an operation's first request, so that whatever it finds (an owed answer
  // lost, which marks the line) is known before the operation begins:
  // the answers owed on the port, and a quiet line once it was newly marked
  // out of step, as a request of ATimeOutMs and AAttempts waits for it.
  // False when a stop ended it (rcInterrupted) or the line did not go quiet
  // (rcLineNotQuiet).
  bool AwaitLineForRequest(int ATimeOutMs, uint16_t AAttempts);
  // The line's marks so far, taken before a confirming read.
  unsigned long long LineMarks();
  // A confirming read agreed: the line is in step again, unless it was
  // marked after AMarksBefore.
  void ConfirmLineInStep(unsigned long long AMarksBefore);
  // An answer came that was not what its request asked for.
  void MarkLineOutOfStep();

  // The engine's lock (recursive: CheckReply may call SetResult).
  std::recursive_mutex& EngineLock() const { return FLock; }
  // The packet search over the receive buffer of the open attempt, which
  // goes on from the bytes it searched before (CheckReply, under the
  // engine's lock). Emptied with the buffer.
  PacketReplySearch& ReplySearch() { return FReplySearch; }
  // The same for the ASCII framing.
  AsciiReplySearch& AsciiSearch() { return FAsciiSearch; }

 private:
  friend class TDeviceListener;
  void AcceptBlock(const std::string& AData);

  // The steps of Transact.
  // Marks the device busy for ARequest; false while another request runs.
  bool BeginRequest(const std::string& ARequest);
  // One attempt: prepare, send, wait, decide; true when it decided the
  // request (a reply, a stop, a result that ends it).
  bool RunAttempt(const std::string& ARequest, int AAttempt, int ATimeOut, uint16_t AAttempts);
  enum class SendOutcome { Wait, Done, Stopped };
  // Opens the attempt and sends its frame (the first frame of a request
  // that leaves waits for the answers still owed on the port first).
  SendOutcome SendRequest(const std::string& ARequest, int ATimeOut, uint16_t AAttempts);
  enum class LineWait { Ready, Stopped, NotQuiet };
  // Waits until no answer owed on the port when it began is owed any more
  // (each has come or passed its bound) and, when AQuietFor > 0 and the
  // line was newly marked out of step, until it has been quiet for
  // AQuietFor ms. That wait has a bound of its own, AQuietBound ms from
  // when it began: NotQuiet when the line has not gone quiet by then.
  // Stopped when a stop or the extra handle ended it.
  LineWait WaitForOwedAnswers(int AQuietFor, long long AQuietBound);
  // How long the wait for a quiet line may last before a request of
  // ATimeOut ms and AAttempts attempts: as long as its attempts would, and
  // one time-out more.
  static long long QuietBound(int ATimeOut, uint16_t AAttempts);
  // Calls the wait procedures for a wait before a request's first frame
  // (AFor), which began at ASince and ends by ABound at the latest.
  void ReportLineWait(TWaitFor AFor, SteadyClock::time_point ASince, SteadyClock::time_point ABound);
  // The sent frame of the open attempt took no answer: it is owed, and
  // what the attempt received without taking it is counted (under the
  // lock).
  // True when it counted an answer that nothing on the line can have
  // brought.
  bool OweIfUnanswered();
  // While the open attempt follows the first bytes of an answer that came
  // before it opened: counts that answer once it is whole (under the lock).
  void FollowCarriedHead(const std::string& AData);
  // Opens or closes the attempt for a reply (under the lock).
  void SetAccepting(bool AOpen);
  // Counts the owed answers in what arrived while no attempt was open
  // (worker thread, under the lock).
  // True when one of them was an answer that nothing on the line can have
  // brought.
  bool CountLateAnswers(const std::string& AData);
  struct TWaitState {
    int TimeOut = 0;
    int Attempt = 0;
    uint16_t Attempts = 0;
    TResultCode Previous;
  };
  // Waits in steps of at most 100 ms for the reply or a cancel; true when
  // the attempt was decided, false when the time ran out (or the device
  // asked to end the attempt as silence).
  bool WaitForReply(const TWaitState& AWait);
  // What the reply event found: the attempt is decided, or it goes on
  // waiting (an intermediate reply), or it ends as silence.
  enum class ReplyOutcome { Done, KeepWaiting, Silence };
  ReplyOutcome TakeReply();
  // The time is up: a reply decided just now still counts, else no answer
  // (or the stop). True when the request is decided.
  bool DecideAtTimeOut();
  // The last attempt's frame as the port's ledger keeps it (under the lock).
  TAnswerLedger::TFrame SentFrame() const;
  // Ends the request: not busy, the stop forgotten.
  void EndRequest();
  // Ends the open attempt with AResult; false when it was already decided.
  bool Decide(const TResultCode& AResult);

  mutable std::recursive_mutex FLock;
  // Guarded by FLock:
  TResultCode FLastResult{3, ""};
  std::string FReceiveBuffer;
  PacketReplySearch FReplySearch;
  AsciiReplySearch FAsciiSearch;
  std::string FReplyPayload;
  std::string FLastFrame;
  bool FBusy = false;
  bool FStopped = false;
  bool FAccepting = false;  // the current attempt is open for a reply
  // The open attempt's frame left at FSentAt with time-out FSentTimeOut and
  // has taken no answer yet.
  bool FUnanswered = false;
  // The answer the last attempt took was counted as an earlier frame's: the
  // attempt's own is owed on the ledger already.
  bool FOwnStillOwed = false;
  SteadyClock::time_point FSentAt{};
  int FSentTimeOut = 0;
  // The shape the last frame asked for: the debt of its own answer keeps
  // it after its request has ended (OwnAnswerStillOwed).
  int FSentShape = TAnswerLedger::kAnyShape;
  bool FFrameSent = false;   // a frame of the running request has left
  std::string FLateBuffer;   // what arrived while no attempt was open
  // The bytes at the front of FLateBuffer that came before the open
  // attempt opened; 0 when it follows none.
  size_t FCarried = 0;
  int FRequestShape = TAnswerLedger::kAnyShape;  // the running request's
  unsigned long long FRequestNumber = 0;          // counts the requests
  // The open attempt passed over an answer that only its content (or a
  // lost answer of its length) told from its own.
  bool FPassedAlike = false;
  // Where the open attempt's answer lies in FReceiveBuffer, when told.
  size_t FTakenStart = std::string::npos;
  size_t FTakenEnd = std::string::npos;

  TEvent FCancel;
  TEvent FReply;
  const TEvent* FExtraWait = nullptr;
  std::shared_ptr<UserNotifier> FNotifier;
  std::vector<TDeviceListener*> FListeners;
  std::atomic<int> FCurrentTimeOut{0};
  int FTimeOutMs = 5000;
  uint8_t FTransactions = 20;
  uint16_t FBlockSize = 32;
  bool FStopAfterSend = false;
  std::string FRequest;  // the request text of the running Transact
};

class TDevice : public TCustomDevice {
 public:
  TDevice() = default;
  ~TDevice() override;

  uint8_t DeviceId() const { return FDeviceId; }
  void SetDeviceId(uint8_t V) { FDeviceId = V; }

  // The device's memory image object (owned; none in TDevice itself).
  TCustomEprom* GetEprom() const { return FEprom.get(); }
  // Assigns AEprom into the owned image object, which keeps its class;
  // nothing without one.
  void SetEprom(const TCustomEprom& AEprom);

  void FireDetail(TDeviceDetailMode AMode, const std::string& AStr, int32_t ATryNumber);
  void BeginDetail(const std::string& AText);
  void RestartDetail();
  void EndDetail();
  void BeginAction(uint8_t AActionCode, const std::string& AActionStr, int32_t AActionSize, uint8_t AActionType);
  const std::string& DetailText() const { return FDetailText; }

 protected:
  void BeforeRetry(uint8_t AAttempt) override;
  // Subclasses create their own image object and hand it over here.
  void SetEpromObject(std::shared_ptr<TCustomEprom> AEprom) { FEprom = std::move(AEprom); }

 private:
  uint8_t FDeviceId = 0;
  std::shared_ptr<TCustomEprom> FEprom;
  std::string FDetailText;
};

// An action's detail report for one scope: its start when made, its end
// (with the result) when the scope is left, however it is left.
class TDetailScope {
 public:
  TDetailScope(TDevice& ADevice, const std::string& AText) : FDevice(ADevice) { FDevice.BeginDetail(AText); }
  ~TDetailScope() { FDevice.EndDetail(); }
  TDetailScope(const TDetailScope&) = delete;
  TDetailScope& operator=(const TDetailScope&) = delete;

 private:
  TDevice& FDevice;
};

// A device's time-out, and optionally its number of attempts, changed for
// one scope: the saved values come back when the scope is left.
class TSavedTimeOut {
 public:
  TSavedTimeOut(TCustomDevice& ADevice, int ATimeOutMs, int AAttempts = -1)
      : FDevice(ADevice), FTimeOutMs(ADevice.TimeOutMs()), FAttempts(ADevice.Transactions()) {
    FDevice.SetTimeOutMs(ATimeOutMs);
    if (AAttempts >= 0) FDevice.SetTransactions(static_cast<uint8_t>(AAttempts));
  }
  ~TSavedTimeOut() {
    FDevice.SetTimeOutMs(FTimeOutMs);
    FDevice.SetTransactions(FAttempts);
  }
  TSavedTimeOut(const TSavedTimeOut&) = delete;
  TSavedTimeOut& operator=(const TSavedTimeOut&) = delete;

 private:
  TCustomDevice& FDevice;
  int FTimeOutMs;
  uint8_t FAttempts;
};

}  // namespace zem
