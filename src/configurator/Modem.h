#pragma once

// Hayes modem driver: a port link that sends AT command texts (with "^x"
// control escapes and "~" pauses), recognises the modem's answers in what
// the port receives, dials, hangs up by command or by dropping DTR, and
// reports every step to its TModemLink listeners.
//
// Threads: SendCommand, Dial, HangUpLine and DTRHangUp run on the caller's
// thread and wait there in short slices, running the engine's wait hook
// (TCustomDevice::CallWaitHook) within every slice and ExternalWaitProc
// between a command's slices. DataReceived runs on the port's worker thread; it fires OnCommand and
// OnChangeState there. OnAction and OnSendCommand fire on the caller's
// thread. Abort may be called from any thread.

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/Port.h"
#include "platform/Event.h"

namespace zem {

class TModemCommand;
class TModemCommands;

class TModemMessage {
 public:
  std::string Text;         // the answer text looked for
  std::string Description;
  TModemCommand* Owner() const { return FOwner; }

 private:
  friend class TModemCommand;
  TModemCommand* FOwner = nullptr;
};

// A group of answers with one id.
class TModemCommand {
 public:
  int Id = 0;
  std::string Name;
  TModemCommands* Owner() const { return FOwner; }

  TModemMessage* AddMessage(const std::string& AText, const std::string& ADescription);
  void DeleteMessage(int AIndex);
  void ClearMessages();
  int MessageCount() const { return static_cast<int>(FMessages.size()); }
  TModemMessage* Messages(int AIndex) const { return FMessages.at(static_cast<size_t>(AIndex)).get(); }

 private:
  friend class TModemCommands;
  TModemCommands* FOwner = nullptr;
  std::vector<std::unique_ptr<TModemMessage>> FMessages;
};

// The answer table: at most 10 groups, and the ids that may match now.
class TModemCommands {
 public:
  static constexpr int kMaxCommands = 10;
  TModemCommands() = default;
  TModemCommands(const TModemCommands& ASource) { Assign(ASource); }
  TModemCommands& operator=(const TModemCommands& ASource) {
    Assign(ASource);
    return *this;
  }

  // Copies groups and messages, not ExpectedAnswers.
  void Assign(const TModemCommands& ASource);
  // Null when the table is full.
  TModemCommand* AddCommand(const std::string& AName, int AId);
  void DeleteCommand(int AIndex);
  void ClearCommands();
  void FillDefaults();
  int Count() const { return static_cast<int>(FCommands.size()); }
  TModemCommand* Items(int AIndex) const { return FCommands.at(static_cast<size_t>(AIndex)).get(); }

  // The first message (groups in order, then messages in order) of a group
  // whose id is expected and whose text occurs in AText; (-1, null) when
  // none.
  std::pair<int, const TModemMessage*> FindAnswer(const std::string& AText) const;

  std::bitset<256> ExpectedAnswers;
  void SetExpected(std::initializer_list<int> AIds);

 private:
  std::vector<std::unique_ptr<TModemCommand>> FCommands;
};

class TModemSettings {
 public:
  TModemSettings();  // defaults and the default answer table
  TModemSettings(const TModemSettings& ASource) : TModemSettings() { Assign(ASource); }
  TModemSettings& operator=(const TModemSettings& ASource) {
    Assign(ASource);
    return *this;
  }
  // Copies everything but PulsePrefix, TonePrefix and UseDCD.
  void Assign(const TModemSettings& ASource);

  std::string DialPrefix = "ATDP";
  std::string DialSuffix = "^M";
  std::string Number;
  std::string HangUp = "~~~~~~~~+++~~~~~~~~ATH^M";
  std::string InitString = "ATZ^M";
  std::string DialDedicatedStr = "AT&L1D";
  std::string BreakCommand = "^M";
  int DTRHangUpTime = 500;  // ms; 0 or less means 500
  std::string PulsePrefix;
  std::string TonePrefix;
  bool DTRHangUp = true;
  bool UseDCD = true;
  int DialRetries = 0;
  TModemCommands Commands;
};

// "^" and the character after it become one control character: c - 64 for
// codes from 64 up, c + 64 below ("^M" is CR, "^?" is 127). A caret at the
// very end stands for "^" and NUL, that is "@".
std::string ExpandControls(const std::string& AText);

// Names of the actions by Action + 1.
extern const char* const ModemActionNames[6];

class TModem;

struct TModemResult {
  int AnswerId = -1;
  const TModemMessage* Message = nullptr;
  int Action = -1;
  int State = 0;
};

using TModemEvent = std::function<void(TModem* AModem)>;
using TModemCommandEvent = std::function<void(TModem* AModem, const std::string& aCommand)>;
using TModemWaitProc = std::function<void(TModem* AModem, int ATimeOut)>;

class TModemLink {
 public:
  TModemLink() = default;
  TModemLink(const TModemLink&) = delete;
  TModemLink& operator=(const TModemLink&) = delete;
  ~TModemLink();

  TModem* Modem() const { return FModem; }
  void SetModem(TModem* AModem);

  TModemEvent OnChangeState;  // worker thread (answers) or caller's thread
  TModemEvent OnCommand;      // worker thread (answers) or caller's thread
  TModemEvent OnAction;       // caller's thread
  TModemCommandEvent OnSendCommand;  // caller's thread

 private:
  friend class TModem;
  TModem* FModem = nullptr;
};

class TModem : public TPortLink {
 public:
  // Answer ids beyond the table's groups.
  static constexpr int kAnswerNone = -1;
  static constexpr int kAnswerAborted = 4;
  static constexpr int kAnswerTimeOut = 5;
  static constexpr int kAnswerPortError = 6;
  // A command text may hold at most this many characters.
  static constexpr size_t kMaxCommandChars = 255;

  TModem();
  ~TModem() override;

  const TModemSettings& Settings() const { return FSettings; }
  TModemSettings& Settings() { return FSettings; }
  void SetSettings(const TModemSettings& ASettings);

  // Called between the wait slices of a command instead of nothing.
  TModemWaitProc ExternalWaitProc;

  // Time scale: the length of one "~" pause, of a wait slice, of the
  // hang-up polling step, of a "second" of a command's time-out, of the
  // carrier wait after DTR comes back, and the pause after a command that
  // leaves the modem connected. Tests shorten them.
  int PauseMs = 220;
  int SliceMs = 60;
  int PollMs = 50;
  int SecondMs = 1000;
  int CarrierWaitMs = 2000;
  int ConnectedPauseMs = 50;
  int DialTimeOut = 300;   // "seconds"
  int HangUpTimeOut = 5;   // "seconds"

  // Sends AText and, unless ANoWait, waits up to ATimeOut "seconds" for an
  // answer whose id is in AExpected. A text longer than kMaxCommandChars
  // characters is refused: nothing is sent and the answer is 3 (error).
  // An exception of the port's Send (a socket port whose connection has
  // gone) leaves the command and Dial or HangUpLine, which end their action
  // first.
  TModemResult SendCommand(const std::string& AText, bool ANoWait, int ATimeOut, std::initializer_list<int> AExpected);
  int Dial();
  void HangUpLine();
  void DTRHangUp();
  void Abort();

  void DataReceived(const std::string& AData) override;

  std::string ModemReceivedData() const;
  TModemResult Result() const;
  int LastAnswer() const;
  int Action() const;
  int State() const;
  bool Aborted() const;
  std::vector<TModemLink*> Listeners() const;

 protected:
  void NotifyCommand(int AId, const TModemMessage* AMessage);
  void NotifyCommandListeners();
  void SetState(int AState);
  void SetAction(int AAction);

 private:
  friend class TModemLink;
  void SendPieces(TPort* APort);
  void Attach(TModemLink* ALink);
  void Detach(TModemLink* ALink);
  template <class F>
  void ForEachListener(F AFn);
  bool CarrierOn();
  bool LiveWait(int AMs, TEvent* AEvent = nullptr);
  // Ends a wait that set FWaiting, however the wait ends: from then on the
  // idle data is capped again.
  struct TWaitingScope {
    TModem& Modem;
    ~TWaitingScope() {
      std::lock_guard lk(Modem.FLock);
      Modem.FWaiting = false;
    }
  };

  mutable std::mutex FLock;  // guards the fields below and the answer table
  TModemSettings FSettings;
  std::string FPendingText;
  std::string FAnswerBuffer;
  std::string FReceivedData;
  int FLastAnswer = kAnswerNone;
  const TModemMessage* FLastMessage = nullptr;
  int FAction = -1;
  int FState = 0;
  bool FAborted = false;
  bool FWaiting = false;  // a command or a hang-up waits for an answer
  TEvent FWaitEvent;

  mutable std::recursive_mutex FListenersLock;
  std::vector<TModemLink*> FListeners;
};

}  // namespace zem
