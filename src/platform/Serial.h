#pragma once

// The serial line layer: the device control block that the port settings
// keep bit for bit, its translation to termios, opening a line, the modem
// lines and the list of serial devices.

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct serial_rs485;

namespace zem {

// The line's device control block, laid out as the settings files and the
// settings object keep it (28 bytes). Flags holds the bit word:
//   bit 0 binary mode, bit 1 parity checking, bit 2 CTS output flow,
//   bit 3 DSR output flow, bits 4-5 DTR control, bit 6 DSR sensitivity,
//   bit 7 transmit continues after XOFF, bit 8 XON/XOFF on output,
//   bit 9 XON/XOFF on input, bit 10 error character replacement,
//   bit 11 discard NUL bytes, bits 12-13 RTS control, bit 14 abort on error.
struct Dcb {
  uint32_t DCBlength = 28;
  uint32_t BaudRate = 0;
  uint32_t Flags = 0;
  uint16_t wReserved = 0;
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  uint16_t wReserved1 = 0;
};
static_assert(sizeof(Dcb) == 28, "the control block is 28 bytes");

namespace dcb {
inline constexpr uint32_t fBinary = 1u << 0;
inline constexpr uint32_t fParity = 1u << 1;
inline constexpr uint32_t fOutxCtsFlow = 1u << 2;
inline constexpr uint32_t fOutxDsrFlow = 1u << 3;
inline constexpr int DtrShift = 4;
inline constexpr uint32_t DtrMask = 3u << DtrShift;
inline constexpr uint32_t fDsrSensitivity = 1u << 6;
inline constexpr uint32_t fTXContinueOnXoff = 1u << 7;
inline constexpr uint32_t fOutX = 1u << 8;
inline constexpr uint32_t fInX = 1u << 9;
inline constexpr uint32_t fErrorChar = 1u << 10;
inline constexpr uint32_t fNull = 1u << 11;
inline constexpr int RtsShift = 12;
inline constexpr uint32_t RtsMask = 3u << RtsShift;
inline constexpr uint32_t fAbortOnError = 1u << 14;
// The values of the DTR and RTS control fields.
inline constexpr uint32_t DtrDisable = 0;
inline constexpr uint32_t RtsDisable = 0;
inline constexpr uint32_t RtsHandshake = 2;
inline constexpr uint32_t RtsToggle = 3;
}  // namespace dcb

// The device path for a port name: "COMn" (any letter case, n >= 1) is
// /dev/ttyS(n-1), so settings of older files keep working; anything else is
// used as given.
std::string SerialDevicePath(const std::string& APortName);
// The port name as the logs show it: with its device path when that differs
// ("COM1 (/dev/ttyS0)"), else the name alone.
std::string SerialPortDisplayName(const std::string& APortName);

// The termios speed constant for a rate in bits per second, or nothing when
// the rate has none (0 included: B0 would hang the line up).
std::optional<speed_t> SpeedConstant(uint32_t ABaud);
// The rate of a termios speed constant, 0 when unknown.
uint32_t SpeedValue(speed_t ASpeed);

// Fills ATios (starting from raw mode) from the control block. Returns false
// when the block asks for something termios cannot express (an unknown
// speed, data bits outside 5..8, a parity or stop-bit value out of range).
// Flags without a termios counterpart (DSR flow and sensitivity, transmit
// after XOFF, error-character replacement, NUL discarding, abort on error)
// are kept in the block and ignored here.
bool DcbToTermios(const Dcb& ADcb, termios& ATios);

// Opens a serial device for the port: O_RDWR|O_NOCTTY|O_NONBLOCK, then
// exclusive use: a line that another program holds in exclusive mode
// (TIOCEXCL, which root's open passes) is refused with EBUSY and its mode
// left alone; an advisory lock (flock) that another holder of the device
// refuses with EBUSY, and TIOCEXCL against further opens. Returns the
// descriptor or -1 (errno set). The descriptor is listed for
// ReleaseSerialLinesOnSignals until it is closed.
int OpenSerialDevice(const std::string& APath);

// Closes a descriptor of OpenSerialDevice. The line gets back the terminal
// settings it had when it was opened (a terminal such as /dev/tty is not
// left raw; a signal gives them back too). Exclusive mode is cleared first:
// it stays on the terminal while any other descriptor keeps it alive (the
// far side of a pseudo-terminal does), and would refuse every later open,
// this program's included (root's too: OpenSerialDevice refuses a line
// held exclusively).
void CloseSerialDevice(int AFd);

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT release every line that
// OpenSerialDevice opened (exclusive mode cleared, the driver's RS-485 mode
// given back where the port changed it), whatever the program is doing at
// that moment (a request waiting for its reply included), write one line on
// standard error that names the signal (and says that the port was released
// when a line was open), and then end the program by the signal's
// default action, so that its parent sees the signal (a shell: status
// 128+n). Nothing else is done: the settings are not saved, and the
// descriptors are left to the end of the process. A signal that the
// program was started with ignored (nohup, a background job) stays
// ignored. SIGPIPE is ignored from then on: a write to a reader that went
// away (standard error into a closed pipe) fails instead of ending the
// program. Call it once, early in main.
void ReleaseSerialLinesOnSignals();

// Why opening a line failed, in the user's language for the common reasons
// (busy, no such device, permission denied, not a serial port, input/output
// error, a folder or a path through a file); the system's own text for any
// other error. Every text that tells
// why a port did not open is built with it.
std::string SerialOpenErrorText(int AErrno);

// Whether the descriptor is the slave side of a pseudo-terminal.
bool IsPseudoTerminal(int AFd);

// What ApplyLineSettings tells besides whether the driver took the settings.
struct LineSetup {
  // RTS toggling was asked for and the driver has no RS-485 mode: RTS is
  // raised for good instead.
  bool RtsToggleMissing = false;
  // RS-485 mode was switched on for RTS toggling: the driver's RS-485 flags
  // from before, which RestoreLineSetup gives back.
  std::optional<uint32_t> Rs485FlagsBefore;
};

// Applies the control block to an open line: termios (read back to see that
// the driver took the speed, stop bits, data bits and parity; a
// pseudo-terminal only the first two), the DTR and RTS lines as the control
// block says. RTS toggling (RTS control 3, for RS-485 converters) uses the
// driver's RS-485 mode with RTS raised while sending (the driver keeps that
// mode after a close: RestoreLineSetup gives back what it was); a driver
// without that mode gets RTS raised for good and the line opens all the
// same. Other RTS controls leave the driver's RS-485 mode as they find it.
// Returns false when the driver refuses the settings.
bool ApplyLineSettings(int AFd, const Dcb& ADcb, LineSetup* ASetup = nullptr);

// Gives the driver back the RS-485 mode that ApplyLineSettings found
// (nothing when it changed none). Call it before the line is closed.
void RestoreLineSetup(int AFd, const LineSetup& ASetup);

// The driver's RS-485 calls (TIOCGRS485, TIOCSRS485) go through this; a
// test stands in for a driver that has the mode (null: the real ioctl). It
// must be safe in a signal handler.
using Rs485Call = int (*)(int AFd, unsigned long ARequest, ::serial_rs485* AConfig);
void UseRs485Call(Rs485Call ACall);
// The RS-485 flags a signal would give back to a line that OpenSerialDevice
// opened; nothing when none are noted.
std::optional<uint32_t> Rs485FlagsNotedForSignals(int AFd);

// TIOCM_* bits of the modem lines; false when the driver has none (a
// pseudo-terminal, a socket).
bool GetModemLines(int AFd, int& ABits);

// Serial devices under a sysfs class folder (normally /sys/class/tty) that
// have a device behind them, as /dev paths in name order; UARTs that report
// no hardware (type 0) are left out. Nothing when the folder cannot be read.
std::optional<std::vector<std::string>> ListSerialDevices(const std::string& AClassRoot = "/sys/class/tty");

}  // namespace zem
