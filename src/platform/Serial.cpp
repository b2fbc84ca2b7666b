#include "platform/Serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/SerialSpeed.h"

namespace zem {

std::string SerialDevicePath(const std::string& APortName) {
  if (APortName.size() > 3 && (APortName[0] == 'C' || APortName[0] == 'c') &&
      (APortName[1] == 'O' || APortName[1] == 'o') && (APortName[2] == 'M' || APortName[2] == 'm')) {
    unsigned long n = 0;
    bool digits = APortName.size() <= 12;
    for (size_t i = 3; digits && i < APortName.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(APortName[i]))) digits = false;
      else n = n * 10 + (APortName[i] - '0');
    }
    if (digits && n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return APortName;
}

std::string SerialPortDisplayName(const std::string& APortName) {
  const std::string device = SerialDevicePath(APortName);
  return device == APortName ? APortName : APortName + " (" + device + ")";
}

namespace {
struct SpeedRow {
  uint32_t baud;
  speed_t code;
};
constexpr SpeedRow kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};
}  // namespace

std::optional<speed_t> SpeedConstant(uint32_t ABaud) {
  for (const auto& r : kSpeeds)
    if (r.baud == ABaud) return r.code;
  return std::nullopt;
}

uint32_t SpeedValue(speed_t ASpeed) {
  for (const auto& r : kSpeeds)
    if (r.code == ASpeed) return r.baud;
  return 0;
}

bool DcbToTermios(const Dcb& ADcb, termios& ATios) {
  auto speed = SpeedConstant(ADcb.BaudRate);
  if (!speed || ADcb.ByteSize < 5 || ADcb.ByteSize > 8 || ADcb.Parity > 4 || ADcb.StopBits > 2) return false;
  std::memset(&ATios, 0, sizeof ATios);
  ::cfmakeraw(&ATios);
  ATios.c_cflag |= CREAD | CLOCAL;
  ATios.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  ATios.c_cflag |= kSizes[ADcb.ByteSize - 5];
  switch (ADcb.Parity) {
    case 1: ATios.c_cflag |= PARENB | PARODD; break;
    case 2: ATios.c_cflag |= PARENB; break;
    case 3: ATios.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: ATios.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // termios knows one or two stop bits; 1.5 is what a UART sends for "two"
  // with five data bits.
  if (ADcb.StopBits != 0) ATios.c_cflag |= CSTOPB;
  ATios.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
  if (ADcb.Parity != 0 && (ADcb.Flags & dcb::fParity)) ATios.c_iflag |= INPCK;
  const uint32_t rts = (ADcb.Flags & dcb::RtsMask) >> dcb::RtsShift;
  if ((ADcb.Flags & dcb::fOutxCtsFlow) || rts == dcb::RtsHandshake) ATios.c_cflag |= CRTSCTS;
  if (ADcb.Flags & dcb::fOutX) ATios.c_iflag |= IXON;
  if (ADcb.Flags & dcb::fInX) ATios.c_iflag |= IXOFF;
  ATios.c_cc[VSTART] = ADcb.XonChar ? static_cast<cc_t>(ADcb.XonChar) : 0x11;
  ATios.c_cc[VSTOP] = ADcb.XoffChar ? static_cast<cc_t>(ADcb.XoffChar) : 0x13;
  // VMIN 1 with O_NONBLOCK: an empty queue reads as EAGAIN, so a read of 0
  // bytes always means the line was hung up.
  ATios.c_cc[VMIN] = 1;
  ATios.c_cc[VTIME] = 0;
  ::cfsetispeed(&ATios, *speed);
  ::cfsetospeed(&ATios, *speed);
  return true;
}

namespace {

// The descriptors of the open lines, for the signal handler: a fixed table
// of lock-free slots, each holding a descriptor plus one (0 = free), and
// beside it the driver's RS-485 flags that the line must get back (bit 32
// set when there are any), since a handler may neither lock nor allocate. A
// line beyond the table is not released by a signal; no program holds that
// many.
constexpr size_t kLineSlots = 64;
std::atomic<int> gOpenLines[kLineSlots];
std::atomic<uint64_t> gLineRs485Before[kLineSlots];
// The terminal settings each line had when it was opened, given back when it
// closes (a terminal such as /dev/tty must not be left raw); valid while its
// flag is set.
termios gLineTermiosBefore[kLineSlots];
std::atomic<bool> gLineTermiosNoted[kLineSlots];
constexpr uint64_t kRs485Noted = uint64_t{1} << 32;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the table");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the signal handler reads the table");

std::atomic<int>* LineSlot(int AFd) {
  for (auto& slot : gOpenLines)
    if (slot.load() == AFd + 1) return &slot;
  return nullptr;
}

// A free slot's RS-485 note is always empty (UnlistLine empties it first).
void ListLine(int AFd) {
  for (auto& slot : gOpenLines) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, AFd + 1)) return;
  }
}

void UnlistLine(int AFd) {
  if (std::atomic<int>* slot = LineSlot(AFd)) {
    gLineRs485Before[slot - gOpenLines].store(0);
    gLineTermiosNoted[slot - gOpenLines].store(false);
    slot->store(0);
  }
}

// Notes the settings the line has now, to give back when it closes.
void NoteTermiosBefore(int AFd) {
  std::atomic<int>* slot = LineSlot(AFd);
  if (!slot) return;
  const size_t k = static_cast<size_t>(slot - gOpenLines);
  if (::tcgetattr(AFd, &gLineTermiosBefore[k]) == 0) gLineTermiosNoted[k].store(true);
}

// Gives the line the settings it had when it was opened (safe in a signal
// handler: tcsetattr is).
void PutTermiosBefore(int AFd, size_t ASlot) {
  if (gLineTermiosNoted[ASlot].load()) ::tcsetattr(AFd, TCSANOW, &gLineTermiosBefore[ASlot]);
}

// What a line's slot keeps of the driver's RS-485 mode to give back.
void NoteRs485Before(int AFd, std::optional<uint32_t> AFlags) {
  if (std::atomic<int>* slot = LineSlot(AFd))
    gLineRs485Before[slot - gOpenLines].store(AFlags ? kRs485Noted | *AFlags : 0);
}

int RealRs485Call(int AFd, unsigned long ARequest, serial_rs485* AConfig) { return ::ioctl(AFd, ARequest, AConfig); }
std::atomic<Rs485Call> gRs485Call{RealRs485Call};
static_assert(std::atomic<Rs485Call>::is_always_lock_free, "the signal handler reads it");

int Rs485Ioctl(int AFd, unsigned long ARequest, serial_rs485* AConfig) {
  return gRs485Call.load()(AFd, ARequest, AConfig);
}

void PutRs485Flags(int AFd, uint32_t AFlags) {
  serial_rs485 now{};
  if (Rs485Ioctl(AFd, TIOCGRS485, &now) != 0) return;
  now.flags = AFlags;
  Rs485Ioctl(AFd, TIOCSRS485, &now);
}

// The line the handler writes for each signal, made when the handlers are
// installed ("<program>: ... SIGINT ..."): a handler cannot format text.
// Two texts: one for when a line was released, one for when none was open.
struct SignalLine {
  int sig;
  const char* name;
  char released[192];
  size_t releasedSize;
  char none[160];
  size_t noneSize;
};
SignalLine gSignalLines[] = {{SIGINT, "SIGINT", {}, 0, {}, 0},
                             {SIGTERM, "SIGTERM", {}, 0, {}, 0},
                             {SIGHUP, "SIGHUP", {}, 0, {}, 0},
                             {SIGQUIT, "SIGQUIT", {}, 0, {}, 0}};

// Only calls that are safe in a signal handler. The descriptors stay open:
// another thread may still use one, and a number closed here could be
// taken by another thread's open() before the program ends. The lock goes
// with the process.
extern "C" void ReleaseLinesAndRaise(int ASig) {
  const int saved = errno;
  bool released = false;
  for (size_t k = 0; k < kLineSlots; ++k) {
    const int fd = gOpenLines[k].load() - 1;
    if (fd < 0) continue;
    released = true;
    ::ioctl(fd, TIOCNXCL);
    const uint64_t before = gLineRs485Before[k].exchange(0);
    if (before & kRs485Noted) PutRs485Flags(fd, static_cast<uint32_t>(before));
    PutTermiosBefore(fd, k);
  }
  for (const SignalLine& l : gSignalLines) {
    if (l.sig != ASig) continue;
    const char* text = released ? l.released : l.none;
    const size_t size = released ? l.releasedSize : l.noneSize;
    if (size > 0) {
      ssize_t n = ::write(STDERR_FILENO, text, size);
      (void)n;
    }
  }
  // The signal's own end, so that whoever started the program (a shell
  // loop over several devices) sees it: the default action, raised again
  // and let through.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(ASig, &dfl, nullptr);
  ::raise(ASig);
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, ASig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  // Not reached: each of these ends the program by default.
  errno = saved;
  ::_exit(128 + ASig);
}

}  // namespace

int OpenSerialDevice(const std::string& APath) {
  int fd = ::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int e = 0;
  int othersExclusive = 0;
  if (!::isatty(fd)) {
    e = ENOTTY;
  } else if (::ioctl(fd, TIOCGEXCL, &othersExclusive) == 0 && othersExclusive != 0) {
    // Another program holds the line in exclusive mode, which root passes
    // by the kernel's design: refused as for anyone else, and the mode is
    // left to its holder (closed without clearing it).
    e = EBUSY;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another program holds the line: whatever it reads would be lost to
    // us, so the line is not shared.
    e = errno == EWOULDBLOCK ? EBUSY : errno;
  }
  if (e == 0) {
    // Listed before exclusive mode is set, so that no signal finds the line
    // exclusive and unlisted; and only once it is known to be ours, so that
    // no signal clears another holder's mode.
    ListLine(fd);
    NoteTermiosBefore(fd);
    if (::ioctl(fd, TIOCEXCL) != 0) {
      e = errno ? errno : ENOTTY;
      UnlistLine(fd);
    }
  }
  if (e != 0) {
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

void CloseSerialDevice(int AFd) {
  if (AFd < 0) return;
  const int saved = errno;
  if (std::atomic<int>* slot = LineSlot(AFd)) PutTermiosBefore(AFd, static_cast<size_t>(slot - gOpenLines));
  ::ioctl(AFd, TIOCNXCL);
  ::flock(AFd, LOCK_UN);
  // Unlisted only once released: a signal in between finds nothing left to
  // clear.
  UnlistLine(AFd);
  ::close(AFd);
  errno = saved;
}

void ReleaseSerialLinesOnSignals() {
  // A reader of standard error (a log pipe) that goes away must not end a
  // run in the middle, with the device in its boot loader: the write fails
  // and the run goes on to its end.
  ::signal(SIGPIPE, SIG_IGN);
  auto format = [](char* ATo, size_t ACapacity, const char* AFormat, const char* AName) {
    const int n = std::snprintf(ATo, ACapacity, AFormat, program_invocation_short_name, AName);
    return n > 0 ? std::min(static_cast<size_t>(n), ACapacity - 1) : size_t{0};
  };
  for (SignalLine& l : gSignalLines) {
    l.releasedSize = format(l.released, sizeof l.released,
                            "%s: прервано сигналом %s, порт освобождён, настройки не сохранены\n", l.name);
    l.noneSize = format(l.none, sizeof l.none, "%s: прервано сигналом %s, настройки не сохранены\n", l.name);
  }
  for (const SignalLine& l : gSignalLines) {
    struct sigaction old {};
    if (::sigaction(l.sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = ReleaseLinesAndRaise;
    ::sigemptyset(&sa.sa_mask);
    // One release at a time: the other signals wait while it runs.
    for (const SignalLine& other : gSignalLines) ::sigaddset(&sa.sa_mask, other.sig);
    ::sigaction(l.sig, &sa, nullptr);
  }
}

std::string SerialOpenErrorText(int AErrno) {
  switch (AErrno) {
    case EBUSY:
    case EWOULDBLOCK: return "порт занят другой программой";
    case ENOENT:
    case ENODEV:
    case ENXIO: return "нет такого устройства";
    case EACCES:
    case EPERM: return "нет прав на доступ к порту";
    case ENOTTY: return "не последовательный порт";
    case EIO: return "ошибка ввода-вывода";
    case EISDIR: return "это папка, а не порт";
    case ENOTDIR: return "в пути к порту файл стоит на месте папки";
    default: return std::strerror(AErrno);
  }
}

bool IsPseudoTerminal(int AFd) {
  struct stat st {};
  if (::fstat(AFd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Slave sides: Unix98 (majors 136 to 143) and the old BSD kind (major 3).
  const unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

namespace {

// Puts the driver into RS-485 mode with RTS raised while sending and dropped
// after it, keeping its delays. The flags from before, or nothing when the
// driver has no such mode or did not take it.
std::optional<uint32_t> SetRs485RtsToggle(int AFd) {
  serial_rs485 now{};
  if (Rs485Ioctl(AFd, TIOCGRS485, &now) != 0) return std::nullopt;
  // Noted for a signal before the mode changes: a signal at any moment from
  // here on gives the driver its flags back.
  NoteRs485Before(AFd, now.flags);
  serial_rs485 want = now;
  want.flags = (now.flags | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND) & ~SER_RS485_RTS_AFTER_SEND;
  // The driver reports back what it took; without RTS raised on send the
  // converter would never be switched to transmit.
  serial_rs485 got{};
  const bool taken = Rs485Ioctl(AFd, TIOCSRS485, &want) == 0 && Rs485Ioctl(AFd, TIOCGRS485, &got) == 0 &&
                     (got.flags & SER_RS485_ENABLED) && (got.flags & SER_RS485_RTS_ON_SEND) &&
                     !(got.flags & SER_RS485_RTS_AFTER_SEND);
  if (!taken) {
    Rs485Ioctl(AFd, TIOCSRS485, &now);
    NoteRs485Before(AFd, std::nullopt);
    return std::nullopt;
  }
  return now.flags;
}

}  // namespace

bool ApplyLineSettings(int AFd, const Dcb& ADcb, LineSetup* ASetup) {
  LineSetup setup;
  if (!ASetup) ASetup = &setup;
  *ASetup = {};
  // A rate without a speed constant goes through the arbitrary-rate
  // interface once the rest of the line is set (at a stand-in rate).
  const bool arbitrary = ADcb.BaudRate != 0 && !SpeedConstant(ADcb.BaudRate);
  Dcb frame = ADcb;
  if (arbitrary) frame.BaudRate = 9600;
  termios want{};
  errno = 0;
  if (!DcbToTermios(frame, want)) return false;
  if (::tcsetattr(AFd, TCSANOW, &want) != 0) return false;
  if (arbitrary && !SetArbitraryLineSpeed(AFd, ADcb.BaudRate)) return false;
  // tcsetattr succeeds when any part was taken; a driver shows what it
  // refused in what it reports back. A pseudo-terminal always reports 8 data
  // bits without parity, so there only the speed and the stop bits count.
  termios got{};
  if (::tcgetattr(AFd, &got) != 0) return false;
  if (!arbitrary && ::cfgetospeed(&got) != ::cfgetospeed(&want)) return false;
  if ((got.c_cflag & CSTOPB) != (want.c_cflag & CSTOPB)) return false;
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR;
  if (!IsPseudoTerminal(AFd) && (got.c_cflag & kFrame) != (want.c_cflag & kFrame)) return false;
  // DTR and RTS as the control block says; handshake modes start raised.
  // Lines without modem control (pseudo-terminals) ignore this.
  const uint32_t dtr = (ADcb.Flags & dcb::DtrMask) >> dcb::DtrShift;
  const uint32_t rts = (ADcb.Flags & dcb::RtsMask) >> dcb::RtsShift;
  int bit = TIOCM_DTR;
  ::ioctl(AFd, dtr == dcb::DtrDisable ? TIOCMBIC : TIOCMBIS, &bit);
  // In RS-485 mode the driver alone drives RTS. A signal gives the driver
  // its mode back too (noted before the mode changes).
  if (rts == dcb::RtsToggle) {
    ASetup->Rs485FlagsBefore = SetRs485RtsToggle(AFd);
    ASetup->RtsToggleMissing = !ASetup->Rs485FlagsBefore;
  }
  if (!ASetup->Rs485FlagsBefore) {
    bit = TIOCM_RTS;
    ::ioctl(AFd, rts == dcb::RtsDisable ? TIOCMBIC : TIOCMBIS, &bit);
  }
  ::tcflush(AFd, TCIOFLUSH);
  return true;
}

void RestoreLineSetup(int AFd, const LineSetup& ASetup) {
  if (!ASetup.Rs485FlagsBefore) return;
  // The note is cleared only once the flags are back: a signal in between
  // gives them back once more, which does no harm.
  PutRs485Flags(AFd, *ASetup.Rs485FlagsBefore);
  NoteRs485Before(AFd, std::nullopt);
}

void UseRs485Call(Rs485Call ACall) { gRs485Call.store(ACall ? ACall : RealRs485Call); }

std::optional<uint32_t> Rs485FlagsNotedForSignals(int AFd) {
  std::atomic<int>* slot = LineSlot(AFd);
  if (!slot) return std::nullopt;
  const uint64_t v = gLineRs485Before[slot - gOpenLines].load();
  if (!(v & kRs485Noted)) return std::nullopt;
  return static_cast<uint32_t>(v);
}

bool GetModemLines(int AFd, int& ABits) {
  int bits = 0;
  if (::ioctl(AFd, TIOCMGET, &bits) != 0) return false;
  ABits = bits;
  return true;
}

std::optional<std::vector<std::string>> ListSerialDevices(const std::string& AClassRoot) {
  DIR* dir = ::opendir(AClassRoot.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string base = AClassRoot + "/" + name;
    struct stat st {};
    // A real serial device has a device behind it; virtual terminals,
    // consoles and pseudo-terminals have none.
    if (::stat((base + "/device").c_str(), &st) != 0) continue;
    std::ifstream type(base + "/type");
    int t = -1;
    if (type && (type >> t) && t == 0) continue;  // a UART slot with no hardware
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // ttyS2 before ttyS10: compare the stem, then the number.
    auto split = [](const std::string& s) {
      size_t i = s.size();
      while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
      return std::pair{s.substr(0, i), i < s.size() && s.size() - i < 9 ? std::stol(s.substr(i)) : -1L};
    };
    return split(a) < split(b);
  });
  std::vector<std::string> paths;
  for (auto& n : names) paths.push_back("/dev/" + n);
  return paths;
}

}  // namespace zem
