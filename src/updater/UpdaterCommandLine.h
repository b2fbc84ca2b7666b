#pragma once

// The updater's command line: its seven switches read into a plain record
// that the window and the unattended run apply, and the text of the help
// dialog. Example:
//   pendrel -Port=/dev/ttyUSB0 /BR=Auto "-Firmware=/srv/fw/new fw.fw" -Mode=Upload -CloseIfOK

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zem {

// IDs of the updater's keys, in the order they are applied.
enum TUpdaterKey : int {
  ukPort = 1,
  ukBaudRate = 2,
  ukFirmware = 3,
  ukMode = 4,
  ukCloseIfOK = 5,
  ukTimeOut = 6,
  ukForceHighSpeed = 7,
};

// The speeds the window offers, in the order of its list.
inline constexpr std::array<int, 8> kUpdaterBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

enum class TUpdaterRunMode { None, Auto, Upload };

// What the command line asks for. An absent field leaves the window's
// setting as it is. Only the first command of each key counts, and only when
// it has the right number of values.
struct TUpdaterCommandLine {
  std::optional<std::string> Port;            // "Port"
  bool AutoSpeed = false;                     // "BR=Auto" (any letter case)
  std::optional<int> BaudRate;                // "BR=<speed>", always one of kUpdaterBaudRates
  std::optional<std::string> Firmware;        // "Firmware"
  TUpdaterRunMode Mode = TUpdaterRunMode::None;  // "Mode=Auto" / "Mode=Upload"
  bool CloseIfOK = false;                     // "CloseIfOK"
  std::optional<int> TimeOut;                 // "TimeOut", milliseconds, above 0
  std::optional<bool> ForceHighSpeed;         // "ForceHighSpeed=<integer>", not 0 = on
  // A "Mode" switch was given, whatever its value: the line asks for a run.
  bool RunRequested = false;
  // Switches that cannot be used, as written without their prefix: unknown
  // names, bare words, a wrong number of values, and values the switch does
  // not take (a speed not offered, a time-out or high-speed switch that is
  // not an integer, a mode other than Auto or Upload). Without a run they
  // are ignored; a run is refused for any of them, so that a mistyped switch
  // never lets a run go on with what the last session left behind.
  std::vector<std::string> Rejected;
};

// Reads the program's arguments (1 to the last, each whole as the system
// hands it over).
TUpdaterCommandLine ReadUpdaterCommandLine(const std::vector<std::string>& arguments);

// A decimal integer (optional sign) that fills the whole text and fits in
// 32 bits.
std::optional<int> ParseCommandLineInteger(const std::string& text);

// The help dialog's text: 23 lines with simple markup (<b>, <u>).
extern const std::array<const char*, 23> kCommandLineHelpLines;
// The lines joined by CR LF.
std::string CommandLineHelpText();

}  // namespace zem
