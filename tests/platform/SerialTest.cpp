// The serial line layer: port names, the control block in termios terms,
// events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <linux/serial.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/Serial.h"

namespace zem {
namespace {

// Each pair maps a port name to the path expected back. COM followed by a number from 1 up becomes
// ttyS with that number minus one, and the prefix may be in any case (com7, Com10). COM0, a bare
// COM, trailing letters and plain paths come back unchanged.
TEST(Serial, PortNamesMapToDevicePaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"COM1", "/dev/ttyS0"},   {"com7", "/dev/ttyS6"},      {"Com10", "/dev/ttyS9"},
      {"COM0", "COM0"},         {"COM", "COM"},              {"COM1x", "COM1x"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"COMX", "COMX"},
  };
  // The name is streamed into the failure message so a failing case shows which input it was.
  for (const auto& [name, path] : cases) EXPECT_EQ(SerialDevicePath(name), path) << name;
}

// Builds a control block from the fields under test. The default flags include fParity, so parity
// checking is on unless a case passes flags of its own, as the mark-parity case does with 0.
Dcb Block(uint32_t baud, uint8_t bits, uint8_t parity, uint8_t stop, uint32_t flags = dcb::fBinary | dcb::fParity) {
  Dcb d;
  d.BaudRate = baud;
  d.ByteSize = bits;
  d.Parity = parity;
  d.StopBits = stop;
  d.Flags = flags;
  return d;
}

// Parity codes as the cases show them: 0 none, 1 PARENB|PARODD, 2 PARENB, 3 adds CMSPAR to odd, 4
// CMSPAR without PARODD. Stop codes 1 and 2 both set CSTOPB. CRTSCTS comes from fOutxCtsFlow or
// from 2 in the RTS field; IXON comes from fOutX and IXOFF from fInX.
TEST(Serial, ControlBlockToTermios) {
  struct Case {
    Dcb d;
    speed_t speed;
    tcflag_t size, parity;
    bool twoStop, inpck, rtscts, ixon, ixoff;
  };
  const std::vector<Case> cases = {
      {Block(19200, 8, 0, 0), B19200, CS8, 0, false, false, false, false, false},
      {Block(9600, 7, 2, 0), B9600, CS7, PARENB, false, true, false, false, false},
      {Block(1200, 5, 1, 1), B1200, CS5, PARENB | PARODD, true, true, false, false, false},
      {Block(115200, 6, 3, 2, 0), B115200, CS6, PARENB | PARODD | CMSPAR, true, false, false, false, false},
      {Block(300, 8, 4, 0), B300, CS8, PARENB | CMSPAR, false, true, false, false, false},
      {Block(57600, 8, 0, 0, dcb::fOutxCtsFlow | dcb::fOutX | dcb::fInX), B57600, CS8, 0, false, false, true, true,
       true},
      {Block(38400, 8, 0, 0, 2u << dcb::RtsShift), B38400, CS8, 0, false, false, true, false, false},
  };
  for (const auto& c : cases) {
    termios t{};
    ASSERT_TRUE(DcbToTermios(c.d, t)) << c.d.BaudRate;
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.d.BaudRate;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.d.BaudRate;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.d.BaudRate;
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.inpck) << c.d.BaudRate;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts) << c.d.BaudRate;
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.ixon) << c.d.BaudRate;
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.ixoff) << c.d.BaudRate;
    // Every accepted block gives a raw line: no canonical input, echo or signal characters. The
    // receiver is enabled and modem control lines are ignored.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  }
  termios t{};
  // Rejected blocks: a speed of 0 or 12345 has no constant, byte sizes 4 and 9 fall outside the
  // accepted 5 to 8, parity 5 and stop code 3 fall outside their codes. Each rejection makes
  // DcbToTermios return false.
  for (const Dcb& bad : {Block(0, 8, 0, 0), Block(12345, 8, 0, 0), Block(9600, 4, 0, 0), Block(9600, 9, 0, 0),
                         Block(9600, 8, 5, 0), Block(9600, 8, 0, 3)})
    EXPECT_FALSE(DcbToTermios(bad, t)) << bad.BaudRate << " " << int(bad.ByteSize);
}

// SpeedConstant turns a baud rate into a termios speed constant and SpeedValue turns it back.
// Every listed rate must survive the round trip, and 0 has no constant.
TEST(Serial, SpeedTableRoundTrips) {
  for (uint32_t baud : {300u, 1200u, 9600u, 19200u, 57600u, 115200u, 921600u}) {
    auto c = SpeedConstant(baud);
    ASSERT_TRUE(c.has_value()) << baud;
    EXPECT_EQ(SpeedValue(*c), baud);
  }
  EXPECT_FALSE(SpeedConstant(0).has_value());
}

// openpty yields a master and a slave; only the slave is taken for a line.
TEST(Serial, PseudoTerminalsAreKnownByTheirDevice) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(IsPseudoTerminal(slave));
  EXPECT_FALSE(IsPseudoTerminal(master));  // the multiplexer, not a line
  ::close(master);
  ::close(slave);
  const int null = ::open("/dev/null", O_RDONLY);
  EXPECT_FALSE(IsPseudoTerminal(null));
  ::close(null);
}

// The terminal's exclusive mode as the kernel keeps it.
int ExclusiveMode(int AFd) {
  // Starts at -1 and returns -1 when the ioctl fails, otherwise the kernel's flag.
  int on = -1;
  return ::ioctl(AFd, TIOCGEXCL, &on) == 0 ? on : -1;
}

// OpenSerialDevice puts the slave into exclusive mode, which reads back as 1, and also takes a
// lock. A second open is therefore refused with EBUSY. CloseSerialDevice drops both, so the same
// name opens again while the master keeps the terminal alive.
TEST(Serial, ALineIsHeldExclusivelyAndReleasedWhole) {
  int master = -1, slave = -1;
  char name[64] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const int fd = OpenSerialDevice(name);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(ExclusiveMode(slave), 1);
  // A second holder is refused, root or not: the lock does not yield to
  // privileges the way exclusive mode does.
  errno = 0;
  EXPECT_EQ(OpenSerialDevice(name), -1);
  EXPECT_EQ(errno, EBUSY);
  // Closed, the line is free again and no longer exclusive, although the far
  // side keeps the terminal alive.
  CloseSerialDevice(fd);
  EXPECT_EQ(ExclusiveMode(slave), 0);
  const int again = OpenSerialDevice(name);
  EXPECT_GE(again, 0) << std::strerror(errno);
  CloseSerialDevice(again);
  ::close(master);
  ::close(slave);
}

// A line comes back as it was found: its terminal settings when it closes
// (a terminal such as /dev/tty is not left raw at the port's speed).
TEST(Serial, ALineGetsItsTerminalSettingsBackWhenItCloses) {
  int master = -1, slave = -1;
  char name[64] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(slave, &found), 0);
  // The line must start canonical; otherwise the comparison after the close could not show whether
  // the settings were put back.
  ASSERT_NE(found.c_lflag & ICANON, 0u);
  const int fd = OpenSerialDevice(name);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  Dcb block;
  block.BaudRate = 1200;
  block.ByteSize = 8;
  // A 1200-baud block makes the line raw (checked just below). CloseSerialDevice must then restore
  // the local, input and output flags and the speed saved at open.
  ASSERT_TRUE(ApplyLineSettings(fd, block));
  termios raw{};
  ::tcgetattr(slave, &raw);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);
  CloseSerialDevice(fd);
  termios after{};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&found));
  ::close(master);
  ::close(slave);
}

// The driver's RS-485 flags that a signal would give back are noted before
// the port changes them and kept until they are back: a signal at any
// moment leaves the driver as the port found it. A stand-in driver that has
// the mode records what was noted at each change.
namespace rs485 {
// State shared with Driver: the driver's current flags, the port to ask about, and what was noted
// at each set call.
uint32_t gFlags = 0;
int gFd = -1;
std::vector<std::optional<uint32_t>> gNotedAtSet;

// TIOCGRS485 gets the current flags. Every other request counts as a set: it first records the
// flags noted for gFd, then takes the new ones. That order shows what was noted just before the
// driver changed.
int Driver(int, unsigned long ARequest, ::serial_rs485* AConfig) {
  if (ARequest == TIOCGRS485) {
    *AConfig = {};
    AConfig->flags = gFlags;
    return 0;
  }
  gNotedAtSet.push_back(Rs485FlagsNotedForSignals(gFd));
  gFlags = AConfig->flags;
  return 0;
}
}  // namespace rs485

// gFd and the driver are installed before ApplyLineSettings, which reads and sets through them.
// The RTS toggle code in the block turns RS-485 on. Exactly two sets are expected, the switch-on
// and the restore, and both must have seen kFound noted. After the restore the note is gone and
// the driver is reset to the real call.
TEST(Serial, RS485FlagsAreNotedForSignalsBeforeTheyChangeAndUntilTheyAreBack) {
  int master = -1, slave = -1;
  char name[64] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const int fd = OpenSerialDevice(name);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  constexpr uint32_t kFound = SER_RS485_RX_DURING_TX;
  rs485::gFlags = kFound;
  rs485::gFd = fd;
  rs485::gNotedAtSet.clear();
  UseRs485Call(rs485::Driver);
  Dcb block;
  block.BaudRate = 9600;
  block.ByteSize = 8;
  block.Flags = dcb::RtsToggle << dcb::RtsShift;
  LineSetup setup;
  ASSERT_TRUE(ApplyLineSettings(fd, block, &setup));
  ASSERT_TRUE(setup.Rs485FlagsBefore);
  EXPECT_NE(rs485::gFlags & SER_RS485_ENABLED, 0u);
  EXPECT_EQ(Rs485FlagsNotedForSignals(fd), kFound);
  RestoreLineSetup(fd, setup);
  EXPECT_EQ(rs485::gFlags, kFound);
  EXPECT_EQ(Rs485FlagsNotedForSignals(fd), std::nullopt);
  UseRs485Call(nullptr);
  ASSERT_EQ(rs485::gNotedAtSet.size(), 2u);
  EXPECT_EQ(rs485::gNotedAtSet[0], kFound) << "switched on before it was noted";
  EXPECT_EQ(rs485::gNotedAtSet[1], kFound) << "the note was cleared before the flags were back";
  CloseSerialDevice(fd);
  ::close(master);
  ::close(slave);
}

// Each path fails with its own errno before any settings are touched. /dev/null opens but is not a
// terminal, which gives ENOTTY.
TEST(Serial, OpenFailuresAreToldInWords) {
  struct Case {
    const char* path;
    int error;
    const char* text;
  };
  for (const Case& c : {Case{"/dev/no-such-line", ENOENT, "нет такого устройства"},
                        Case{"/dev/null", ENOTTY, "не последовательный порт"},
                        Case{"/dev", EISDIR, "это папка, а не порт"},
                        Case{"/dev/null/ttyS0", ENOTDIR, "в пути к порту файл стоит на месте папки"}}) {
    // Cleared so that an errno left from an earlier call cannot pass the check.
    errno = 0;
    EXPECT_EQ(OpenSerialDevice(c.path), -1) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_EQ(SerialOpenErrorText(errno), c.text);
  }
  // The common reasons in the user's language, the system's text for the
  // rest.
  for (const auto& [error, text] : std::vector<std::pair<int, std::string>>{
           {EBUSY, "порт занят другой программой"},
           {ENODEV, "нет такого устройства"},
           {ENXIO, "нет такого устройства"},
           {EACCES, "нет прав на доступ к порту"},
           {EPERM, "нет прав на доступ к порту"},
           {EIO, "ошибка ввода-вывода"},
           {EMFILE, std::strerror(EMFILE)},
           {EINVAL, std::strerror(EINVAL)}})
    EXPECT_EQ(SerialOpenErrorText(error), text) << error;
}

// WaitAny reports the list position of the first set event. Null entries still take a position, so
// b answers 2, and -1 means the time ran out. A set event stays set until Reset.
TEST(Event, WaitAnyReportsTheFirstSignalledAndWakesAtOnce) {
  TEvent a, b;
  EXPECT_EQ(TEvent::WaitAny({&a, nullptr, &b}, std::chrono::milliseconds(1)), -1);
  b.Set();
  EXPECT_EQ(TEvent::WaitAny({&a, nullptr, &b}, std::chrono::milliseconds(1)), 2);
  EXPECT_TRUE(b.IsSet());  // manual reset
  b.Reset();
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    a.Set();
  });
  // The 30 s limit is only a ceiling: the wait returns as the thread sets a. The join keeps the
  // thread from outliving the events.
  EXPECT_EQ(TEvent::WaitAny({&a, &b}, std::chrono::seconds(30)), 0);
  t.join();
}

}  // namespace
}  // namespace zem
