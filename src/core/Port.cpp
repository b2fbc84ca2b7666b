#include "core/Port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ThreadPoolUsing.h"
#include "platform/BuildConfig.h"

namespace zem {

const char* const StopBitsNames[3] = {"1", "1.5", "2"};
const char* const ParityNames[5] = {"None", "Odd", "Even", "Mark", "Space"};

// ---------------------------------------------------------------- settings

TPortSettings::TPortSettings() : FPortName("COM1") {
  FDCB.DCBlength = 28;
  FDCB.BaudRate = 19200;
  FDCB.ByteSize = 8;
  FDCB.StopBits = 0;
  FDCB.Parity = 0;
  FDCB.Flags = dcb::fBinary | dcb::fParity | (1u << dcb::DtrShift);
}

void TPortSettings::Assign(const TPortSettings& Source) {
  if (&Source == this) return;
  FDCB = Source.FDCB;
  FPortName = Source.FPortName;
  FEscapeXON_XOFF = Source.FEscapeXON_XOFF;
  FEscapeRTS = Source.FEscapeRTS;
}

void TPortSettings::SetDTRControl(TDTRControl V) {
  FDCB.Flags = (FDCB.Flags & ~dcb::DtrMask) | ((static_cast<uint32_t>(V) << dcb::DtrShift) & dcb::DtrMask);
}

// The line layer reads the control fields by these values.
static_assert(static_cast<uint32_t>(TDTRControl::DTR_DISABLE) == dcb::DtrDisable);
static_assert(static_cast<uint32_t>(TRTSControl::RTS_DISABLE) == dcb::RtsDisable);
static_assert(static_cast<uint32_t>(TRTSControl::RTS_HANDHSAKE) == dcb::RtsHandshake);
static_assert(static_cast<uint32_t>(TRTSControl::RTS_TOGGLE) == dcb::RtsToggle);

void TPortSettings::SetRTSControl(TRTSControl V) {
  FDCB.Flags = (FDCB.Flags & ~dcb::RtsMask) | ((static_cast<uint32_t>(V) << dcb::RtsShift) & dcb::RtsMask);
}

std::string PortSettingsText(const TPortSettings& S, bool AWithName, bool AWithSpeed, bool AWithDataBits,
                             bool AWithParity, bool AWithStopBits, bool AParityAsLetter) {
  static const char* const kLetters[5] = {"N", "O", "E", "M", "S"};
  const bool frame = AWithDataBits || AWithParity || AWithStopBits;
  std::string r;
  if (AWithName) {
    r += S.PortName();
    if (AWithSpeed || frame) r += ", ";
  }
  if (AWithSpeed) {
    r += std::to_string(S.BaudRate());
    if (frame) r += ", ";
  }
  if (AWithDataBits) r += std::to_string(S.DataBits());
  const auto parity = static_cast<unsigned>(S.Parity());
  if (AWithParity && parity < 5) r += AParityAsLetter ? kLetters[parity] : ParityNames[parity];
  const auto stop = static_cast<unsigned>(S.StopBits());
  if (AWithStopBits && stop < 3) r += StopBitsNames[stop];
  return r;
}

void EnumSerialPorts(std::vector<std::string>& AList, const std::string& AClassRoot) {
  AList.clear();
  if (auto found = ListSerialDevices(AClassRoot)) AList = std::move(*found);
}

std::mutex& PortOpenLock() {
  static std::mutex lock;
  return lock;
}

// ---------------------------------------------------------------- links

TCustomPortLink::~TCustomPortLink() { SetPort(nullptr); }

void TCustomPortLink::SetPort(TCustomPort* APort) {
  TCustomPort* old = FPort.load();
  if (old == APort) return;
  if (old) old->DetachLink(this);
  FPort.store(APort);
  if (APort) APort->AttachLink(this);
}

TCustomPort::~TCustomPort() {
  for (;;) {
    TCustomPortLink* last = nullptr;
    {
      std::lock_guard lock(FLinksLock);
      if (FLinks.empty()) break;
      last = FLinks.back();
    }
    last->SetPort(nullptr);
  }
}

void TCustomPort::AttachLink(TCustomPortLink* ALink) {
  std::lock_guard lock(FLinksLock);
  if (std::find(FLinks.begin(), FLinks.end(), ALink) == FLinks.end()) FLinks.push_back(ALink);
}

void TCustomPort::DetachLink(TCustomPortLink* ALink) {
  std::lock_guard lock(FLinksLock);
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), ALink), FLinks.end());
}

std::vector<TCustomPortLink*> TCustomPort::Links() const {
  std::lock_guard lock(FLinksLock);
  return FLinks;
}

void TCustomPort::ForEachLink(const std::function<void(TCustomPortLink*)>& AFn) {
  std::lock_guard lock(FLinksLock);
  // Index loop: a handler may attach or detach links on this thread.
  for (size_t i = 0; i < FLinks.size(); ++i) AFn(FLinks[i]);
}

void TCustomPort::Send(const std::string& AData) { NotifySent(AData); }

void TCustomPort::NotifySent(const std::string& AData) {
  if (OnSendData) OnSendData(AData);
  ForEachLink([&](TCustomPortLink* l) { l->DataSent(AData); });
}

void TCustomPort::DoReceive(const std::string& AData) {
  FLedger.BlockArrived();
  struct Delivered {
    TAnswerLedger& ledger;
    ~Delivered() { ledger.BlockDelivered(); }
  } delivered{FLedger};
  if (OnReceiveData) OnReceiveData(AData);
  ForEachLink([&](TCustomPortLink* l) { l->DataReceived(AData); });
}

void TCustomPort::LineOpened(const std::string& ALine) {
  if (ALine == FLine) return;
  FLine = ALine;
  FLedger.Reset();
}

void TCustomPort::NotifyChannelError() {
  ForEachLink([&](TCustomPortLink* l) { l->ChannelError(); });
}

bool TCustomPort::Shielded(const std::function<void()>& ACall) {
  try {
    ACall();
    return true;
  } catch (...) {
  }
  try {
    NotifyChannelError();
  } catch (...) {
    // A link that throws on the channel error too: the others heard it.
  }
  return false;
}

// ---------------------------------------------------------------- TPort

TPort::TPort() : FSettings(std::make_unique<TPortSettings>()) {}

TPort::~TPort() {
  Close();
  // A worker that ended by itself (lost line) or is ending (Close from its
  // own thread).
  FClosing.store(true);
  StopWorker();
}

void TPort::SetActive(bool AValue) {
  if (AValue) Open();
  else Close();
}

bool TPort::GetActive() const { return FHandle.load() != INVALID_HANDLE_VALUE; }

void TPort::Flush() {
  THandle h = FHandle.load();
  if (h != INVALID_HANDLE_VALUE) ::tcdrain(h);
}

void TPort::SetSettings(const TPortSettings& ASettings) {
  if (&ASettings == FSettings.get()) return;
  Close();
  *FSettings = ASettings;
}

TPortStatus TPort::Status() const {
  std::lock_guard lock(FStatusLock);
  return FStatus;
}

THandle TPort::OpenLine() { return OpenSerialDevice(SerialDevicePath(FSettings->PortName())); }

bool TPort::SetupLine(THandle AHandle) {
  if (!ApplyLineSettings(AHandle, FSettings->DCB(), &FLineSetup)) return false;
  if (FLineSetup.RtsToggleMissing) {
    SetOpenNote("Порт " + FSettings->PortName() +
                ": переключение RTS при передаче недоступно (драйвер не знает режима RS-485), RTS включён постоянно");
  }
  return true;
}

void TPort::CloseLine(THandle AHandle) {
  RestoreLineSetup(AHandle, FLineSetup);
  FLineSetup = {};
  CloseSerialDevice(AHandle);
}

bool TPort::WriteLine(THandle AHandle, const std::string& AData) {
  if (AHandle == INVALID_HANDLE_VALUE) return false;
  // Bounded like the line's own write time-out: the bytes' time on the line
  // at the set speed twice over, and a second for flow control.
  const uint32_t baud = std::max<uint32_t>(FSettings->DCB().BaudRate, 50);
  const long long limit = 1000 + static_cast<long long>(AData.size()) * 20000 / baud;
  const long long start = TickCount();
  size_t done = 0;
  while (done < AData.size()) {
    ssize_t n = ::write(AHandle, AData.data() + done, AData.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    const long long left = limit - (TickCount() - start);
    if (left <= 0) return false;
    pollfd p{AHandle, POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

bool TPort::ReadLine(THandle AHandle, std::string& ABlock) {
  // A far side that writes faster than this drains must not keep the worker
  // here for ever (it would never see the closing flag): what is left after
  // this much comes with the next block.
  constexpr size_t kMaxBlock = 64 * 1024;
  char buf[4096];
  while (ABlock.size() < kMaxBlock) {
    ssize_t n = ::read(AHandle, buf, sizeof buf);
    if (n > 0) {
      ABlock.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    // 0: the far side hung up; EIO and the rest: the device is gone. What
    // was read before still counts.
    return false;
  }
  return true;
}

bool TPort::ReadModemLines(THandle AHandle, TPortStatus& AStatus) {
  int bits = 0;
  if (!GetModemLines(AHandle, bits)) return false;
  AStatus.CTS = bits & TIOCM_CTS;
  AStatus.DSR = bits & TIOCM_DSR;
  AStatus.Ring = bits & TIOCM_RNG;
  AStatus.RLSD = bits & TIOCM_CAR;
  return true;
}

THandle TPort::Open() {
  if (FHandle.load() != INVALID_HANDLE_VALUE) Close();
  // A worker that ended by itself is collected before a new one starts (not
  // when a handler on the worker itself reopens the port: that worker goes
  // on with the new line).
  {
    std::lock_guard lock(FWorkerLock);
    if (FWorker.joinable() && !FWorkerRunning.load()) FWorker.join();
  }
  SetOpenNote({});
  THandle h = INVALID_HANDLE_VALUE;
  bool ok = false;
  int setupErrno = 0;
  {
    std::unique_lock lock(PortOpenLock());
    errno = 0;
    try {
      h = OpenLine();
    } catch (...) {
      h = INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE) {
      const int e = errno;
      FOpenErrno = e ? e : EIO;
      SetOpenError(e ? SerialOpenErrorText(e) : std::string("устройство не открывается"));
      return h;
    }
    if constexpr (!kConfiguratorBuild) lock.unlock();
    errno = 0;
    ok = SetupLine(h);
    setupErrno = errno;
  }
  if (!ok) {
    CloseLine(h);
    SetOpenError(std::string("драйвер не принял настройки линии (скорость ") +
                 std::to_string(FSettings->BaudRate()) + ")" +
                 (setupErrno ? std::string(": ") + SerialOpenErrorText(setupErrno) : std::string()));
    FOpenErrno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  SetOpenError({});
  FOpenErrno = 0;
  LineOpened(SerialDevicePath(FSettings->PortName()));
  FClosing.store(false);
  FNoModemLines.store(false);
  FWake.Drain();
  FHandle.store(h);
  FHandleGen.fetch_add(1);
  // The links hear of the opening with the line set up (Active reads true)
  // and before the worker runs.
  if constexpr (kConfiguratorBuild) NotifyLinksOpen(true);
  StartWorker();
  return h;
}

std::string TPort::LastOpenError() const {
  std::lock_guard lock(FOpenErrorLock);
  return FOpenError;
}

void TPort::SetOpenError(std::string AText) {
  std::lock_guard lock(FOpenErrorLock);
  FOpenError = std::move(AText);
}

std::string TPort::OpenNote() const {
  std::lock_guard lock(FOpenErrorLock);
  return FOpenNote;
}

void TPort::SetOpenNote(std::string AText) {
  std::lock_guard lock(FOpenErrorLock);
  FOpenNote = std::move(AText);
}

bool TPort::Close() {
  if (FClosing.exchange(true)) return false;
  THandle h = FHandle.load();
  if (h != INVALID_HANDLE_VALUE) {
    StopWorker();
    std::unique_lock lock(PortOpenLock(), std::defer_lock);
    if constexpr (kConfiguratorBuild) lock.lock();
    FHandle.store(INVALID_HANDLE_VALUE);
    CloseLine(h);
    LineClosed();
  }
  if constexpr (kConfiguratorBuild) NotifyLinksOpen(false);
  FClosing.store(false);
  return true;
}

void TPort::Send(const std::string& AData) {
  bool failed = false;
  if (!AData.empty()) {
    const uint32_t pause = FSettings->LinePause();
    if (pause > 0) {
      const long long elapsed = std::llabs(TickCount() - FLastReceive.load());
      if (pause > elapsed) std::this_thread::sleep_for(std::chrono::milliseconds(pause - elapsed));
    }
    failed = !WriteLine(FHandle.load(), AData);
  }
  TCustomPort::Send(AData);
  if (failed) NotifyChannelError();
}

void TPort::DoReceive(const std::string& AData) {
  FLastReceive.store(TickCount());
  TCustomPort::DoReceive(AData);
}

void TPort::SetHandle(THandle AHandle) {
  FHandle.store(AHandle);
  if (AHandle != INVALID_HANDLE_VALUE) {
    FNoModemLines.store(false);
    if constexpr (kConfiguratorBuild) ::tcflush(AHandle, TCIFLUSH);
    FHandleGen.fetch_add(1);
    StartWorker();
  } else {
    bool wasClosing = FClosing.exchange(true);
    StopWorker();
    FClosing.store(wasClosing);
  }
}

void TPort::StartWorker() {
  {
    std::lock_guard lock(FWorkerLock);
    if (FHandle.load() == INVALID_HANDLE_VALUE) return;
    if (FWorkerRunning.load()) {
      // A running worker is kept: woken, it polls the new descriptor.
      FWake.Wake();
      return;
    }
    // A worker that lost its line and ended: collect it first.
    if (FWorker.joinable()) FWorker.join();
  }
  // The first reading of the modem lines, on the opening thread and outside
  // the worker lock (a status handler may close the port).
  UpdateStatus();
  std::lock_guard lock(FWorkerLock);
  if (FHandle.load() == INVALID_HANDLE_VALUE || FWorkerRunning.load()) return;
  if (FWorker.joinable()) FWorker.join();
  FWorkerRunning.store(true);
  FWorker = std::thread([this, priority = FPriority.load()] {
    ApplyThreadPriority(priority);
    for (;;) {
      WorkerLoop();
      std::lock_guard lock(FWorkerLock);
      // A descriptor adopted while this loop was ending is taken up here.
      if (FClosing.load() || FHandle.load() == INVALID_HANDLE_VALUE || FHandleGen.load() == FPolledGen) {
        FWorkerRunning.store(false);
        return;
      }
    }
  });
}

void TPort::StopWorker() {
  std::thread worker;
  {
    std::lock_guard lock(FWorkerLock);
    if (!FWorker.joinable()) return;
    // Close from the worker's own thread (a handler closing the port): the
    // loop sees the closed line when the handler returns; the thread is
    // collected by the next Open or the destructor.
    if (FWorker.get_id() == std::this_thread::get_id()) return;
    worker = std::move(FWorker);
  }
  // Joined outside the lock: the worker takes it on its way out.
  FWake.Wake();
  worker.join();
}

bool TPort::SetDTR(bool AOn) {
  const THandle h = FHandle.load();
  if (h == INVALID_HANDLE_VALUE) return false;
  int bit = TIOCM_DTR;
  return ::ioctl(h, AOn ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

void TPort::NotifyLinksOpen(bool AOpened) {
  ForEachLink([&](TCustomPortLink* l) {
    if (auto* pl = dynamic_cast<TPortLink*>(l)) {
      if (AOpened) pl->DoOpen(this);
      else pl->DoClose(this);
    }
  });
}

void TPort::UpdateStatus() {
  THandle h = FHandle.load();
  TPortStatus s;
  {
    std::lock_guard lock(FStatusLock);
    s = FStatus;
  }
  TPortStatus n = s;
  if (h != INVALID_HANDLE_VALUE && !FNoModemLines.load() && !ReadModemLines(h, n)) FNoModemLines.store(true);
  n.DTR = (FSettings->DCB().Flags & (1u << dcb::DtrShift)) != 0;
  if (n == s) return;
  {
    std::lock_guard lock(FStatusLock);
    FStatus = n;
  }
  if (OnChangeStatus) OnChangeStatus(this, n);
  if constexpr (kConfiguratorBuild) {
    ForEachLink([&](TCustomPortLink* l) {
      if (auto* pl = dynamic_cast<TPortLink*>(l)) pl->DoChangeStatus(this, n);
    });
  }
}

void TPort::NotifyStatus() { UpdateStatus(); }

void TPort::WorkerLoop() {
  for (;;) {
    // Each turn runs shielded: a throwing handler ends the waiting request
    // with the channel error, and the worker reads on.
    bool more = true;
    Shielded([&] { more = WorkerTurn(); });
    if (!more) return;
  }
}

bool TPort::WorkerTurn() {
  if (FClosing.load()) return false;
  FPolledGen = FHandleGen.load();
  const THandle h = FHandle.load();
  if (h == INVALID_HANDLE_VALUE) return false;
  pollfd p[2] = {{h, POLLIN, 0}, {FWake.Fd(), POLLIN, 0}};
  int r = ::poll(p, 2, 100);
  if (FClosing.load()) return false;
  if (r < 0) {
    if (errno == EINTR) return true;
    NotifyChannelError();
    return false;
  }
  if (p[1].revents) FWake.Drain();
  UpdateStatus();
  if (p[0].revents & POLLNVAL) {
    NotifyChannelError();
    return false;
  }
  if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    std::string block;
    const bool alive = ReadLine(h, block);
    if (!alive) {
      // The device went away: end the worker instead of spinning on a
      // descriptor that stays readable, and fail waiting requests (after
      // delivering what came with the hang-up, shielded on its own).
      if (!block.empty() && !FClosing.load()) Shielded([&] { DoReceive(block); });
      if (!FClosing.load()) NotifyChannelError();
      return false;
    }
    if (!block.empty() && !FClosing.load()) DoReceive(block);
  }
  return true;
}

// ---------------------------------------------------------------- TPortLink

TPortLink::~TPortLink() { SetPort(nullptr); }

TPort* TPortLink::Port() const { return dynamic_cast<TPort*>(TCustomPortLink::Port()); }

void TPortLink::SetPort(TCustomPort* APort) { TCustomPortLink::SetPort(APort); }

void TPortLink::DataReceived(const std::string& AData) {
  if (OnReceiveData) OnReceiveData(AData);
}

void TPortLink::DataSent(const std::string& AData) {
  if (OnSendData) OnSendData(AData);
}

void TPortLink::DoChangeStatus(TPort* APort, const TPortStatus& APortStatus) {
  if (OnChangeStatus) OnChangeStatus(APort, APortStatus);
}

void TPortLink::DoOpen(TPort* APort) {
  if (OnOpen) OnOpen(APort);
}

void TPortLink::DoClose(TPort* APort) {
  if (OnClose) OnClose(APort);
}

}  // namespace zem
