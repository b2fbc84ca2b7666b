#pragma once

// The serial port component.
//
// TPortSettings holds everything that describes a line; TCustomPort keeps the
// attached links and hands every received and sent block to its own event
// and then to each link, in order of attachment; TPort is the serial line
// with one worker thread per open port; TCustomPortLink is anything that
// listens to a port (the request engine of every device is one); TPortLink
// turns what a port tells its links into events (the configurator's
// terminal and modem driver use it).
//
// Threads: Open, Close, Send and property writes run on the caller's thread.
// The worker runs DoReceive, OnReceiveData, every link's DataReceived and
// ChannelError, OnChangeStatus and the TPortLink status events. Assign the
// events before the port opens; the link list itself may change at any time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AnswerLedger.h"
#include "platform/Event.h"
#include "platform/Serial.h"
#include "platform/ThreadPriority.h"

namespace zem {

using THandle = int;
inline constexpr THandle INVALID_HANDLE_VALUE = -1;

// ---------------------------------------------------------------- settings

enum class TParitys : uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : uint8_t { One, OneAndHalf, Two };
enum class TDTRControl : uint8_t { DTR_DISABLE, DTR_ENABLE, DTR_HANDHSAKE };
enum class TRTSControl : uint8_t { RTS_DISABLE, RTS_ENABLE, RTS_HANDHSAKE, RTS_TOGGLE };

// Display names in enumeration order.
extern const char* const StopBitsNames[3];  // "1", "1.5", "2"
extern const char* const ParityNames[5];    // "None", "Odd", "Even", "Mark", "Space"

class TPortSettings {
 public:
  // Defaults: "COM1", 19200 baud, 8 data bits, one stop bit, no parity,
  // flag word binary + parity checking + DTR_ENABLE, LinePause 0.
  TPortSettings();
  virtual ~TPortSettings() = default;
  TPortSettings(const TPortSettings&) = default;
  TPortSettings& operator=(const TPortSettings&) = default;
  static std::unique_ptr<TPortSettings> Create() { return std::make_unique<TPortSettings>(); }

  // Copies the control block, the port name and the two escape flags;
  // LinePause is not copied (the target keeps its own).
  virtual void Assign(const TPortSettings& Source);

  const std::string& PortName() const { return FPortName; }
  void SetPortName(const std::string& V) { FPortName = V; }
  int32_t BaudRate() const { return static_cast<int32_t>(FDCB.BaudRate); }
  void SetBaudRate(int32_t V) { FDCB.BaudRate = static_cast<uint32_t>(V); }
  uint8_t DataBits() const { return FDCB.ByteSize; }
  void SetDataBits(uint8_t V) { FDCB.ByteSize = V; }
  TStopBits StopBits() const { return static_cast<TStopBits>(FDCB.StopBits); }
  void SetStopBits(TStopBits V) { FDCB.StopBits = static_cast<uint8_t>(V); }
  TParitys Parity() const { return static_cast<TParitys>(FDCB.Parity); }
  void SetParity(TParitys V) { FDCB.Parity = static_cast<uint8_t>(V); }

  bool OutXCTSFlow() const { return Bit(dcb::fOutxCtsFlow); }
  void SetOutXCTSFlow(bool V) { SetBit(dcb::fOutxCtsFlow, V); }
  bool OutXDSRFlow() const { return Bit(dcb::fOutxDsrFlow); }
  void SetOutXDSRFlow(bool V) { SetBit(dcb::fOutxDsrFlow, V); }
  TDTRControl DTRControl() const { return static_cast<TDTRControl>((FDCB.Flags & dcb::DtrMask) >> dcb::DtrShift); }
  void SetDTRControl(TDTRControl V);
  TRTSControl RTSControl() const { return static_cast<TRTSControl>((FDCB.Flags & dcb::RtsMask) >> dcb::RtsShift); }
  void SetRTSControl(TRTSControl V);
  bool DSRSensitivity() const { return Bit(dcb::fDsrSensitivity); }
  void SetDSRSensitivity(bool V) { SetBit(dcb::fDsrSensitivity, V); }
  bool TXConfinueOnXOFF() const { return Bit(dcb::fTXContinueOnXoff); }
  void SetTXConfinueOnXOFF(bool V) { SetBit(dcb::fTXContinueOnXoff, V); }
  bool OutX() const { return Bit(dcb::fOutX); }
  void SetOutX(bool V) { SetBit(dcb::fOutX, V); }
  bool InX() const { return Bit(dcb::fInX); }
  void SetInX(bool V) { SetBit(dcb::fInX, V); }
  bool ErrorCharReplace() const { return Bit(dcb::fErrorChar); }
  void SetErrorCharReplace(bool V) { SetBit(dcb::fErrorChar, V); }
  bool DiscardNulls() const { return Bit(dcb::fNull); }
  void SetDiscardNulls(bool V) { SetBit(dcb::fNull, V); }
  bool AbortOnError() const { return Bit(dcb::fAbortOnError); }
  void SetAbortOnError(bool V) { SetBit(dcb::fAbortOnError, V); }
  uint16_t XonLimit() const { return FDCB.XonLim; }
  void SetXonLimit(uint16_t V) { FDCB.XonLim = V; }
  uint16_t XoffLimit() const { return FDCB.XoffLim; }
  void SetXoffLimit(uint16_t V) { FDCB.XoffLim = V; }
  char XonChar() const { return FDCB.XonChar; }
  void SetXonChar(char V) { FDCB.XonChar = V; }
  char XoffChar() const { return FDCB.XoffChar; }
  void SetXoffChar(char V) { FDCB.XoffChar = V; }
  char ErrorChar() const { return FDCB.ErrorChar; }
  void SetErrorChar(char V) { FDCB.ErrorChar = V; }
  char EOFChar() const { return FDCB.EofChar; }
  void SetEOFChar(char V) { FDCB.EofChar = V; }
  char EventChar() const { return FDCB.EvtChar; }
  void SetEventChar(char V) { FDCB.EvtChar = V; }
  bool EscapeRTS() const { return FEscapeRTS; }
  void SetEscapeRTS(bool V) { FEscapeRTS = V; }
  bool EscapeXON_XOFF() const { return FEscapeXON_XOFF; }
  void SetEscapeXON_XOFF(bool V) { FEscapeXON_XOFF = V; }
  uint32_t LinePause() const { return FLinePause; }
  void SetLinePause(uint32_t V) { FLinePause = V; }

  // The control block as it is handed to the line when the port opens.
  const Dcb& DCB() const { return FDCB; }
  Dcb& DCB() { return FDCB; }

 private:
  bool Bit(uint32_t AMask) const { return (FDCB.Flags & AMask) != 0; }
  void SetBit(uint32_t AMask, bool V) { FDCB.Flags = V ? (FDCB.Flags | AMask) : (FDCB.Flags & ~AMask); }

  std::string FPortName;
  bool FEscapeXON_XOFF = false;
  bool FEscapeRTS = false;
  uint32_t FLinePause = 0;
  Dcb FDCB;
};

// One display line of the chosen parts: name, speed, then data bits, parity
// and stop bits run together ("COM1, 19200, 8N1"); empty when nothing is
// chosen.
std::string PortSettingsText(const TPortSettings& ASettings, bool AWithName, bool AWithSpeed, bool AWithDataBits,
                             bool AWithParity, bool AWithStopBits, bool AParityAsLetter);

// Clears AList and fills it with the serial devices present (/dev paths,
// see ListSerialDevices); empty when the device folder cannot be read.
// AClassRoot is there for tests.
void EnumSerialPorts(std::vector<std::string>& AList, const std::string& AClassRoot = "/sys/class/tty");

// The process-wide lock around the opening of port handles (in the
// configurator's build also around the line set-up and the body of Close).
std::mutex& PortOpenLock();

// ---------------------------------------------------------------- ports

class TCustomPort;
class TPort;

using TDataEvent = std::function<void(const std::string& AData)>;

struct TPortStatus {
  bool CTS = false;
  bool DSR = false;
  bool Ring = false;
  bool RLSD = false;  // carrier detect
  bool DTR = false;   // DTR enabled in the line settings
  bool operator==(const TPortStatus&) const = default;
};

using TPortStatusEvent = std::function<void(TPort* APort, const TPortStatus& APortStatus)>;
using TPortEvent = std::function<void(TPort* APort)>;

class TCustomPortLink {
 public:
  TCustomPortLink() = default;
  TCustomPortLink(const TCustomPortLink&) = delete;
  TCustomPortLink& operator=(const TCustomPortLink&) = delete;
  // Detaches from the port. A derived class whose DataReceived touches its
  // own members must detach in its own destructor (SetPort(nullptr)), so that
  // the worker never calls into a half-destroyed object.
  virtual ~TCustomPortLink();

  TCustomPort* Port() const { return FPort.load(); }
  // Removes the link from its former port's list and appends it to the new
  // port's; nothing when the port is the same. Waits for a delivery to this
  // link that runs on the worker to finish.
  virtual void SetPort(TCustomPort* APort);

  // A block arrived (worker thread; a UDP socket port calls it from Send).
  virtual void DataReceived(const std::string& AData) = 0;
  // A block was sent (caller's thread).
  virtual void DataSent(const std::string& AData) = 0;
  // The line failed for good (the device went away, a write failed). Worker
  // thread, or the sending thread for a failed write. Default: nothing.
  virtual void ChannelError() {}

 private:
  std::atomic<TCustomPort*> FPort{nullptr};
};

class TCustomPort {
 public:
  TCustomPort() = default;
  TCustomPort(const TCustomPort&) = delete;
  TCustomPort& operator=(const TCustomPort&) = delete;
  // Detaches every remaining link, the last attached first.
  virtual ~TCustomPort();

  virtual void SetActive(bool AValue) = 0;
  virtual bool GetActive() const = 0;
  bool Active() const { return GetActive(); }
  virtual void Flush() = 0;

  // Only notify: OnSendData, then every link's DataSent, in list order.
  virtual void Send(const std::string& AData);
  // Only notify: OnReceiveData, then every link's DataReceived (worker).
  virtual void DoReceive(const std::string& AData);
  // OnSendData and every link's DataSent (what Send notifies).
  void NotifySent(const std::string& AData);
  // Every link's ChannelError.
  void NotifyChannelError();
  // Runs a call into the handlers on a worker thread (port links, readers).
  // An exception of any type must neither end the worker (and with it the
  // program) nor pass unheard: it is caught here and the request that
  // waits ends at once with the channel error. False when one was caught.
  bool Shielded(const std::function<void()>& ACall);

  // The links in order of attachment (a snapshot).
  std::vector<TCustomPortLink*> Links() const;

  TDataEvent OnReceiveData;  // worker thread
  TDataEvent OnSendData;

  // The answers the line still owes its devices, and whether it is in step
  // (AnswerLedger.h).
  TAnswerLedger& Ledger() { return FLedger; }
  // The clock the line's waits and its ledger are measured by (Steady()
  // unless a test hands the port another before any request runs).
  TLineClock& LineClock() { return *FClock; }
  void SetLineClock(TLineClock& AClock) {
    FClock = &AClock;
    FLedger.SetClock(AClock);
  }

 protected:
  // The port was opened on ALine (a device path, an address with its
  // transport): an answer owed on another line cannot come on this one, so
  // the ledger starts anew there; reopening the same line keeps it.
  void LineOpened(const std::string& ALine);
  // The port was closed: nothing owed can come on it while it is, so a
  // request waiting for owed answers goes on at once (and fails to send).
  void LineClosed() { FLedger.LineClosed(); }

  // Runs AFn for every link in list order while holding the link lock, so
  // that a link being detached waits until the call returns.
  void ForEachLink(const std::function<void(TCustomPortLink*)>& AFn);

 private:
  friend class TCustomPortLink;
  void AttachLink(TCustomPortLink* ALink);
  void DetachLink(TCustomPortLink* ALink);

  mutable std::recursive_mutex FLinksLock;
  std::vector<TCustomPortLink*> FLinks;
  TAnswerLedger FLedger;
  TLineClock* FClock = &TLineClock::Steady();
  std::string FLine;  // the line the port was last opened on (LineOpened)
};

// The serial line. Subclasses that speak over something else (a socket)
// override the line hooks (OpenLine, SetupLine, CloseLine, WriteLine,
// ReadLine, ReadModemLines) and reuse the worker, the notifications and the
// link list; a subclass delivers what it received through ReceiveData (an
// empty block included, which devices take as the channel error).
class TPort : public TCustomPort {
 public:
  TPort();
  ~TPort() override;
  static std::unique_ptr<TPort> Create() { return std::make_unique<TPort>(); }

  void SetActive(bool AValue) override;
  bool GetActive() const override;
  void Flush() override;

  // Opens the line with Settings (closing it first when open); returns the
  // descriptor or INVALID_HANDLE_VALUE when the line cannot be opened or the
  // driver refuses its settings.
  virtual THandle Open();
  // Why the last Open failed, in words (SerialOpenErrorText of the system's
  // reason where it gave one); empty after a successful one.
  std::string LastOpenError() const;
  // What the last successful Open could not set up as the settings ask
  // while the line works all the same (RTS toggling on a driver without
  // RS-485 mode), as a line for the program's log; empty when nothing.
  std::string OpenNote() const;
  // Why the last Open failed: the system's error number (EBUSY for a line
  // another program holds, EINVAL for settings the driver refused), 0 after
  // a successful open.
  int OpenError() const { return FOpenErrno; }
  // Stops the worker (wakes it and joins it) and then closes the descriptor.
  // False at once while another Close runs; true otherwise.
  virtual bool Close();
  // Waits out LinePause since the last received block, writes the whole
  // block, then notifies (OnSendData and the links), whatever the write did.
  // A failed write is reported to the links as ChannelError after that.
  void Send(const std::string& AData) override;
  // Records the time of the last received block, then notifies.
  void DoReceive(const std::string& AData) override;
  // Hands a received block to DoReceive; for subclasses' readers.
  void ReceiveData(const std::string& AData) { DoReceive(AData); }
  // Adopts a descriptor: a valid one starts the worker when none runs (the
  // configurator's build also discards unread input); the invalid one stops
  // a running worker.
  virtual void SetHandle(THandle AHandle);
  THandle Handle() const { return FHandle.load(); }

  TPortSettings& Settings() { return *FSettings; }
  const TPortSettings& Settings() const { return *FSettings; }
  // Closes an open port, then copies ASettings (LinePause included).
  void SetSettings(const TPortSettings& ASettings);

  // The worker's priority (ApplyThreadPriority), applied when the worker
  // starts (the next Open).
  TThreadPriority Priority() const { return FPriority.load(); }
  void SetPriority(TThreadPriority V) { FPriority.store(V); }

  TPortStatus Status() const;
  bool Closing() const { return FClosing.load(); }

  // Raises (true) or drops (false) the DTR line of the open line, for a
  // modem hang-up; false when the line is closed or has no such signal (a
  // pseudo-terminal, a socket). Lines of another kind override it.
  virtual bool SetDTR(bool AOn);

  TPortStatusEvent OnChangeStatus;  // worker thread (the first reading: the thread that opens)

 protected:
  // Line hooks. OpenLine runs under PortOpenLock and returns a non-blocking
  // descriptor or -1; SetupLine applies Settings (false = refused);
  // WriteLine writes all of a block (false = failed); ReadLine reads what is
  // waiting into ABlock and returns false when the line is gone;
  // ReadModemLines fills the four input lines (false = the line has none).
  virtual THandle OpenLine();
  virtual bool SetupLine(THandle AHandle);
  virtual void CloseLine(THandle AHandle);
  virtual bool WriteLine(THandle AHandle, const std::string& AData);
  virtual bool ReadLine(THandle AHandle, std::string& ABlock);
  virtual bool ReadModemLines(THandle AHandle, TPortStatus& AStatus);

  // The worker: polls the line and the wake-up descriptor, reads each burst
  // into one block, polls the modem lines on every wake-up and at least
  // every 100 ms; ends when the closing flag is set or the line is lost
  // (then tells the links ChannelError). Every turn runs Shielded.
  virtual void WorkerLoop();
  // One turn of the worker: false when it ends.
  bool WorkerTurn();
  void StartWorker();
  void StopWorker();
  // Re-reads the modem lines; on a change fires OnChangeStatus and then the
  // TPortLinks' DoChangeStatus (configurator's build).
  void NotifyStatus();
  void UpdateStatus();

 private:
  void NotifyLinksOpen(bool AOpened);

  std::unique_ptr<TPortSettings> FSettings;
  int FOpenErrno = 0;
  std::atomic<TThreadPriority> FPriority{TThreadPriority::tpNormal};
  std::atomic<THandle> FHandle{INVALID_HANDLE_VALUE};
  std::atomic<bool> FClosing{false};
  std::atomic<long long> FLastReceive{0};
  WakeFd FWake;
  std::thread FWorker;
  std::mutex FWorkerLock;  // guards FWorker and FWorkerRunning (start, stop, join)
  // True from the start of the worker until it has decided to end (set
  // under FWorkerLock), so that a running worker is kept, never joined, when
  // a descriptor is adopted.
  std::atomic<bool> FWorkerRunning{false};
  // Counts the descriptors the port took (Open, SetHandle); the worker
  // notes the count it polled, and one that loses its line just as a new
  // descriptor arrives goes on with the new one instead of ending.
  std::atomic<unsigned> FHandleGen{0};
  unsigned FPolledGen = 0;  // worker thread only
  mutable std::mutex FStatusLock;
  mutable std::mutex FOpenErrorLock;
  std::string FOpenError;  // guarded by FOpenErrorLock
  std::string FOpenNote;   // guarded by FOpenErrorLock
  // What the line's set-up changed in the driver, given back on close (Open
  // and Close only).
  LineSetup FLineSetup;

 protected:
  void SetOpenError(std::string AText);
  void SetOpenNote(std::string AText);

 private:
  TPortStatus FStatus;
  // The line said it has no modem lines (a pseudo-terminal): not asked again
  // until it is opened anew.
  std::atomic<bool> FNoModemLines{false};
};

// A link that turns everything a port tells its links into events. The
// port tells it of opening and closing (the thread that opens or closes) and
// of modem-line changes (worker thread) in the configurator's build.
class TPortLink : public TCustomPortLink {
 public:
  TPortLink() = default;
  ~TPortLink() override;
  static std::unique_ptr<TPortLink> Create() { return std::make_unique<TPortLink>(); }

  TPort* Port() const;
  void SetPort(TCustomPort* APort) override;

  void DataReceived(const std::string& AData) override;
  void DataSent(const std::string& AData) override;
  virtual void DoChangeStatus(TPort* APort, const TPortStatus& APortStatus);
  virtual void DoOpen(TPort* APort);
  virtual void DoClose(TPort* APort);

  TDataEvent OnReceiveData;  // worker thread
  TDataEvent OnSendData;
  TPortStatusEvent OnChangeStatus;  // worker thread
  TPortEvent OnOpen;
  TPortEvent OnClose;
};

}  // namespace zem
