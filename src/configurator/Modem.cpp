#include "configurator/Modem.h"

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/Devices32.h"

namespace zem {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Characters of a UTF-8 text (continuation bytes do not count).
size_t CharCount(const std::string& AText) {
  size_t n = 0;
  for (unsigned char c : AText)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The longest step of a wait between two runs of the programs' wait hook.
constexpr int kWaitStepMs = 100;

// What the received-data log keeps: while no command waits, only as much as
// an answer search looks at; while one waits, its answer with a margin.
constexpr size_t kIdleReceivedKeep = 100;
constexpr size_t kWaitingReceivedKeep = 4096;

}  // namespace

// Waits on the caller's thread in steps of at most kWaitStepMs, running the
// programs' wait hook between them, so that the windows repaint and react.
// With AEvent the wait ends when the event comes (true). Otherwise it lasts
// at least AMs: what is left is counted exactly and each step rounded up to
// whole milliseconds, so that no wait ends a fraction of one early (a DTR
// hang-up is a hundred short waits, and their fractions add up).
bool TModem::LiveWait(int AMs, TEvent* AEvent) {
  const auto end = Clock::now() + milliseconds(std::max(AMs, 0));
  for (;;) {
    const auto left = end - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto step = std::min(std::chrono::ceil<milliseconds>(left), milliseconds(kWaitStepMs));
    if (AEvent) {
      if (AEvent->Wait(step)) return true;
    } else {
      std::this_thread::sleep_for(step);
    }
    TCustomDevice::CallWaitHook();
  }
}

const char* const ModemActionNames[6] = {"Нет операции", "Набор номера", "Инициализация",
                                         "Разрыв соединения", "Прерывание", "Команда"};

// ------------------------------------------------------------- answer table

TModemMessage* TModemCommand::AddMessage(const std::string& AText, const std::string& ADescription) {
  auto m = std::make_unique<TModemMessage>();
  m->Text = AText;
  m->Description = ADescription;
  m->FOwner = this;
  FMessages.push_back(std::move(m));
  return FMessages.back().get();
}

void TModemCommand::DeleteMessage(int AIndex) { FMessages.erase(FMessages.begin() + AIndex); }

void TModemCommand::ClearMessages() { FMessages.clear(); }

void TModemCommands::Assign(const TModemCommands& ASource) {
  if (&ASource == this) return;
  FCommands.clear();
  for (const auto& src : ASource.FCommands) {
    TModemCommand* c = AddCommand(src->Name, src->Id);
    for (const auto& m : src->FMessages) c->AddMessage(m->Text, m->Description);
  }
}

TModemCommand* TModemCommands::AddCommand(const std::string& AName, int AId) {
  if (FCommands.size() >= kMaxCommands) return nullptr;
  auto c = std::make_unique<TModemCommand>();
  c->Id = AId;
  c->Name = AName;
  c->FOwner = this;
  FCommands.push_back(std::move(c));
  return FCommands.back().get();
}

void TModemCommands::DeleteCommand(int AIndex) { FCommands.erase(FCommands.begin() + AIndex); }

void TModemCommands::ClearCommands() { FCommands.clear(); }

void TModemCommands::FillDefaults() {
  ClearCommands();
  AddCommand("Связь установлена", 0)->AddMessage("CONNECT", "Связь установлена");
  AddCommand("Команда выполнена", 1)->AddMessage("OK", "Команда выполнена");
  TModemCommand* no = AddCommand("Связь не установлена", 2);
  no->AddMessage("NO CARRIER", "Нет связи !");
  no->AddMessage("NO DIALTONE", "Нет тонального сигнала в линии !");
  no->AddMessage("NO ANSWER", "Нет ответа !");
  no->AddMessage("BUSY", "Линия занята !");
  AddCommand("Ошибка", 3)->AddMessage("ERROR", "Ошибка при выполнении команды !");
}

std::pair<int, const TModemMessage*> TModemCommands::FindAnswer(const std::string& AText) const {
  for (const auto& c : FCommands) {
    if (c->Id < 0 || c->Id > 255 || !ExpectedAnswers.test(static_cast<size_t>(c->Id))) continue;
    for (const auto& m : c->FMessages)
      if (AText.find(m->Text) != std::string::npos) return {c->Id, m.get()};
  }
  return {-1, nullptr};
}

void TModemCommands::SetExpected(std::initializer_list<int> AIds) {
  ExpectedAnswers.reset();
  for (int id : AIds)
    if (id >= 0 && id <= 255) ExpectedAnswers.set(static_cast<size_t>(id));
}

TModemSettings::TModemSettings() { Commands.FillDefaults(); }

void TModemSettings::Assign(const TModemSettings& ASource) {
  if (&ASource == this) return;
  DialPrefix = ASource.DialPrefix;
  DialSuffix = ASource.DialSuffix;
  Number = ASource.Number;
  HangUp = ASource.HangUp;
  InitString = ASource.InitString;
  BreakCommand = ASource.BreakCommand;
  DialDedicatedStr = ASource.DialDedicatedStr;
  Commands.Assign(ASource.Commands);
  DTRHangUpTime = ASource.DTRHangUpTime;
  DTRHangUp = ASource.DTRHangUp;
  DialRetries = ASource.DialRetries;
}

std::string ExpandControls(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '^') {
      out += AText[i];
      continue;
    }
    // A trailing caret pairs with the end of the text (code 0), which
    // gives the at-sign; nothing past the text is read.
    unsigned char c = i + 1 < AText.size() ? static_cast<unsigned char>(AText[++i]) : 0;
    out += static_cast<char>(c >= 64 ? c - 64 : c + 64);
  }
  return out;
}

// --------------------------------------------------------------- listeners

TModemLink::~TModemLink() { SetModem(nullptr); }

void TModemLink::SetModem(TModem* AModem) {
  if (AModem == FModem) return;
  if (FModem) FModem->Detach(this);
  FModem = AModem;
  if (FModem) FModem->Attach(this);
}

void TModem::Attach(TModemLink* ALink) {
  std::lock_guard lk(FListenersLock);
  FListeners.push_back(ALink);
}

void TModem::Detach(TModemLink* ALink) {
  std::lock_guard lk(FListenersLock);
  std::erase(FListeners, ALink);
}

std::vector<TModemLink*> TModem::Listeners() const {
  std::lock_guard lk(FListenersLock);
  return FListeners;
}

template <class F>
void TModem::ForEachListener(F AFn) {
  // Held across the calls, so a listener detaching on another thread waits
  // until the call into it has returned.
  std::lock_guard lk(FListenersLock);
  for (size_t i = 0; i < FListeners.size(); ++i) AFn(FListeners[i]);
}

// ------------------------------------------------------------------- modem

TModem::TModem() = default;

TModem::~TModem() {
  // Off the port first: no answer may reach a half-destroyed modem.
  SetPort(nullptr);
  std::lock_guard lk(FListenersLock);
  while (!FListeners.empty()) {
    TModemLink* l = FListeners.back();
    FListeners.pop_back();
    l->FModem = nullptr;
  }
}

void TModem::SetSettings(const TModemSettings& ASettings) {
  std::lock_guard lk(FLock);
  FSettings.Assign(ASettings);
  FLastMessage = nullptr;  // it pointed into the table just replaced
}

std::string TModem::ModemReceivedData() const {
  std::lock_guard lk(FLock);
  return FReceivedData;
}

TModemResult TModem::Result() const {
  std::lock_guard lk(FLock);
  return {FLastAnswer, FLastMessage, FAction, FState};
}

int TModem::LastAnswer() const {
  std::lock_guard lk(FLock);
  return FLastAnswer;
}

int TModem::Action() const {
  std::lock_guard lk(FLock);
  return FAction;
}

int TModem::State() const {
  std::lock_guard lk(FLock);
  return FState;
}

bool TModem::Aborted() const {
  std::lock_guard lk(FLock);
  return FAborted;
}

void TModem::NotifyCommand(int AId, const TModemMessage* AMessage) {
  {
    std::lock_guard lk(FLock);
    FLastAnswer = AId;
    FLastMessage = AMessage;
  }
  NotifyCommandListeners();
}

void TModem::NotifyCommandListeners() {
  ForEachListener([&](TModemLink* l) {
    if (l->OnCommand) l->OnCommand(this);
  });
}

void TModem::SetState(int AState) {
  {
    std::lock_guard lk(FLock);
    if (FState == AState) return;
    FState = AState;
  }
  ForEachListener([&](TModemLink* l) {
    if (l->OnChangeState) l->OnChangeState(this);
  });
}

void TModem::SetAction(int AAction) {
  {
    std::lock_guard lk(FLock);
    if (FAction == AAction) return;
    FAction = AAction;
  }
  ForEachListener([&](TModemLink* l) {
    if (l->OnAction) l->OnAction(this);
  });
}

void TModem::DataReceived(const std::string& AData) {
  TPortLink::DataReceived(AData);
  if (AData.empty()) return;
  std::pair<int, const TModemMessage*> found;
  {
    std::lock_guard lk(FLock);
    // While a command is still being sent (its "~" pauses) nothing is
    // examined: the modem's reply to "+++" must not end a hang-up early.
    if (!FPendingText.empty()) return;
    FAnswerBuffer += AData;
    FReceivedData += AData;
    if (FAnswerBuffer.size() > 100) FAnswerBuffer.erase(0, FAnswerBuffer.size() - 100);
    // A peer that talks on while nothing waits must not grow the log.
    const size_t keep = FWaiting ? kWaitingReceivedKeep : kIdleReceivedKeep;
    if (FReceivedData.size() > keep) FReceivedData.erase(0, FReceivedData.size() - keep);
    found = FSettings.Commands.FindAnswer(FAnswerBuffer);
    if (found.first < 0) return;
    FAnswerBuffer.clear();
  }
  NotifyCommand(found.first, found.second);
  if (found.first == 0) SetState(1);
  else if (found.first == 2) SetState(0);
  FWaitEvent.Set();
}

void TModem::SendPieces(TPort* APort) {
  try {
    for (;;) {
      std::string piece;
      bool pause = false;
      {
        std::lock_guard lk(FLock);
        if (FPendingText.empty() || FAborted) break;
        size_t p = FPendingText.find('~');
        if (p == std::string::npos) {
          piece.swap(FPendingText);
        } else {
          piece = FPendingText.substr(0, p);
          FPendingText.erase(0, p + 1);
          pause = true;
        }
      }
      if (pause && !Aborted()) LiveWait(PauseMs, &FWaitEvent);
      if (Aborted()) break;
      if (!piece.empty()) {
        APort->Send(piece);
        ForEachListener([&](TModemLink* l) {
          if (l->OnSendCommand) l->OnSendCommand(this, piece);
        });
      }
    }
  } catch (...) {
    std::lock_guard lk(FLock);
    FPendingText.clear();
    throw;
  }
  // An aborted command leaves nothing pending, so that later answers are
  // seen again.
  std::lock_guard lk(FLock);
  FPendingText.clear();
}

TModemResult TModem::SendCommand(const std::string& AText, bool ANoWait, int ATimeOut,
                                 std::initializer_list<int> AExpected) {
  {
    std::lock_guard lk(FLock);
    FSettings.Commands.SetExpected(AExpected);
    FAborted = false;
  }
  FWaitEvent.Reset();
  // A text that does not fit a command is refused rather than cut.
  if (CharCount(AText) > kMaxCommandChars) {
    NotifyCommand(3, nullptr);
    return Result();
  }
  TPort* port = Port();
  if (!port || (!port->Active() && port->Open() == INVALID_HANDLE_VALUE)) {
    NotifyCommand(kAnswerPortError, nullptr);
    return Result();
  }
  {
    std::lock_guard lk(FLock);
    // An answer recognised since the reset above belongs to no command of
    // this call; an abort in between is kept in FAborted.
    FWaitEvent.Reset();
    FPendingText = ExpandControls(AText);
    // An abort that came already keeps its answer.
    if (!FAborted) {
      FLastAnswer = kAnswerNone;
      FLastMessage = nullptr;
    }
    FAnswerBuffer.clear();
    FReceivedData.clear();
    FWaiting = true;
  }
  const TWaitingScope waiting{*this};
  NotifyCommandListeners();
  SendPieces(port);
  if (!Aborted() && !ANoWait) {
    const auto limit = milliseconds(static_cast<long long>(ATimeOut) * SecondMs);
    const auto start = Clock::now();
    bool answered = false;
    for (;;) {
      if (LiveWait(SliceMs, &FWaitEvent)) {
        answered = true;
        break;
      }
      if (ExternalWaitProc) ExternalWaitProc(this, ATimeOut);
      if (Clock::now() - start > limit) break;
    }
    if (!answered) NotifyCommand(kAnswerTimeOut, nullptr);
  }
  TModemResult r = Result();
  if (r.State == 1) LiveWait(ConnectedPauseMs);
  return r;
}

namespace {

// Ends the action also when the port throws (a socket port whose
// connection has gone), so that listeners do not see it running on.
class ActionScope {
 public:
  explicit ActionScope(std::function<void(int)> ASet) : FSet(std::move(ASet)) {}
  ~ActionScope() { FSet(-1); }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

 private:
  std::function<void(int)> FSet;
};

}  // namespace

int TModem::Dial() {
  SetAction(0);
  ActionScope action([this](int a) { SetAction(a); });
  std::string text;
  {
    std::lock_guard lk(FLock);
    text = FSettings.DialPrefix + FSettings.Number + FSettings.DialSuffix;
  }
  TModemResult r = SendCommand(text, false, DialTimeOut, {0, 2, 3});
  if (r.AnswerId == kAnswerAborted) {
    SendCommand(Settings().BreakCommand, true, 0, {1});
    NotifyCommand(kAnswerAborted, nullptr);
  } else if (r.AnswerId == 0) {
    if (TPort* port = Port(); port && port->Handle() != INVALID_HANDLE_VALUE) ::tcflush(port->Handle(), TCIFLUSH);
    std::lock_guard lk(FLock);
    FReceivedData.clear();
  }
  return r.AnswerId;
}

void TModem::HangUpLine() {
  SetAction(2);
  ActionScope action([this](int a) { SetAction(a); });
  TModemResult r = SendCommand(Settings().HangUp, false, HangUpTimeOut, {1, 2});
  if (r.AnswerId == 1 || r.AnswerId == 2) {
    SetState(0);
  } else if (r.AnswerId == kAnswerAborted) {
    SendCommand(Settings().BreakCommand, true, 0, {1});
    NotifyCommand(kAnswerAborted, nullptr);
  }
}

bool TModem::CarrierOn() {
  TPort* port = Port();
  return port && port->Status().RLSD;
}

void TModem::DTRHangUp() {
  TPort* port = Port();
  int t;
  bool useDCD;
  {
    std::lock_guard lk(FLock);
    FReceivedData.clear();
    FWaiting = true;
    t = FSettings.DTRHangUpTime > 0 ? FSettings.DTRHangUpTime : 500;
    useDCD = FSettings.UseDCD;
  }
  const TWaitingScope waiting{*this};
  if (port) port->SetDTR(false);
  for (;;) {
    LiveWait(PollMs);
    bool done = useDCD && !CarrierOn();
    {
      std::lock_guard lk(FLock);
      if (!done) done = FReceivedData.find("OK\r\n") != std::string::npos;
      if (done) {
        // Hung up: the state drops without telling the listeners.
        FReceivedData.clear();
        FState = 0;
      }
    }
    if (done) break;
    t -= PollMs;
    if (t < 1) break;
  }
  if (port) port->SetDTR(true);
  if (useDCD && CarrierOn()) {
    for (int waited = 0; waited < CarrierWaitMs; waited += PollMs) {
      LiveWait(PollMs);
      if (!CarrierOn()) {
        std::lock_guard lk(FLock);
        FState = 0;
        break;
      }
    }
  }
}

void TModem::Abort() {
  {
    // The flag and the answer change together, so that a command that sees
    // the abort also finds its answer.
    std::lock_guard lk(FLock);
    FAborted = true;
    FLastAnswer = kAnswerAborted;
    FLastMessage = nullptr;
  }
  FWaitEvent.Set();
  NotifyCommandListeners();
}

}  // namespace zem
