#pragma once

// The updater's command line: its seven switches read into a plain record
// that the window and the unattended run apply, and the text of the help
// dialog. Example:
//   pendrel -Port=/dev/ttyUSB0 /BR=Auto "-Firmware=/srv/fw/new fw.fw" -Mode=Upload -CloseIfOK
// Switch names are read in any letter case. "Action" is another name for
// "Mode" and "UploadOnly" another value for "Upload": the help dialog has
// always told users to write them so.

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
  // "Firmware", made absolute against the working folder the program was
  // started in: the file named is the one remembered and sent, wherever
  // the next run starts.
  std::optional<std::string> Firmware;
  TUpdaterRunMode Mode = TUpdaterRunMode::None;  // "Mode" / "Action" = Auto, Upload or UploadOnly
  bool CloseIfOK = false;                     // "CloseIfOK"
  std::optional<int> TimeOut;                 // "TimeOut", milliseconds, above 0
  std::optional<bool> ForceHighSpeed;         // "ForceHighSpeed=<integer>", not 0 = on
  // A "Mode" (or "Action") switch was given, whatever its value: the line
  // asks for a run.
  bool RunRequested = false;
  // Switches that cannot be used, as written without their prefix: unknown
  // names, bare words, a wrong number of values, values the switch does not
  // take (a speed not offered, a time-out or high-speed switch that is not
  // an integer, a mode other than Auto or Upload), and a switch given again
  // with a value that means something else (each of them, the first too).
  // Without a run they are ignored and the first of a repeated switch
  // counts; a run is refused for any of them, so that a mistyped or doubled
  // switch never lets a run guess, or go on with what the last session left
  // behind.
  std::vector<std::string> Rejected;
  // Every switch and word given, as written without its prefix.
  std::vector<std::string> Given;
  // One of the arguments is "--help", "-h", "-?" or "/?" (any letter case):
  // the program prints the help's text on standard output and ends, whatever
  // else the line holds.
  bool HelpRequested = false;
};

// Reads the program's arguments (1 to the last, each whole as the system
// hands it over).
TUpdaterCommandLine ReadUpdaterCommandLine(const std::vector<std::string>& arguments);

// A decimal integer (optional sign) that fills the whole text and fits in
// 32 bits.
std::optional<int> ParseCommandLineInteger(const std::string& text);

// A firmware file's path made absolute against the present working folder,
// naming the file the system would open: "." parts and doubled separators
// are dropped, ".." parts are kept (after a symbolic link they lead to the
// parent of its target). Empty stays empty, and a path the system cannot
// make absolute stays as given.
std::string AbsoluteFilePath(const std::string& path);

// Two firmware paths name the same file: the same absolute path, or, when
// both exist, the same file on the same device (links followed).
bool SameFirmwareFile(const std::string& a, const std::string& b);

// What the program says on standard error, before it ends with status 1,
// when no display can show its window and the command line asks for no
// run: the window would wait, unseen, for ever. Names the switches that
// are therefore ignored.
std::string NoWindowNoRunMessage(const TUpdaterCommandLine& commandLine);

// The help dialog's text: 23 lines with simple markup (<b>, <u>).
extern const std::array<const char*, 23> kCommandLineHelpLines;
// The lines joined by CR LF.
std::string CommandLineHelpText();
// The lines for a terminal: without their marks and trailing blanks, each
// ended by LF.
std::string CommandLineHelpPlainText();

}  // namespace zem
