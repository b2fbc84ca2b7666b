#pragma once

// The simulator program's command line: the options before the device name,
// the device's own options after it, and the numbers and escaped texts
// their arguments hold. A bad value is an error with a message, never an
// exception.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/Faults.h"

namespace zem::devsim {

// controller [--rc] [--id N]
struct ControllerOptions {
  bool rc = false;  // a 7300.2RC instead of a 7300.2
  uint8_t id = 1;
};

// zolv [--speed N] [--loader] [--expect FILE]
struct ZolvOptions {
  uint32_t speed = 57600;  // the main program's (the general --speed when given)
  bool loader = false;     // starts in its boot loader
  std::string expect;      // the firmware file its image is compared with; empty: none
};

// radio [--address N] [--image FILE] [--version TEXT] [--refuse-eeprom-reads CODE]
struct RadioOptions {
  uint8_t address = 1;
  std::string image;  // the file its configuration area holds; empty: an empty image
  std::string version;  // its version text, as typed; empty: the module's own
  uint8_t refuseEEPROMReads = 0;  // every EEPROM read answered with this error; 0: read
};

// scripted EXPECT=ANSWER ...: one step a pair, escapes already undone.
struct ScriptedStep {
  std::string expect;
  std::string answer;  // empty: the step stays silent
};

struct CommandLine {
  bool help = false;
  bool pace = false;
  uint32_t speed = 0;        // 0: any speed
  std::string net;           // "tcp", "udp" or empty (a pseudo-terminal)
  int netPort = -1;
  std::string modemAnswer;   // empty: no modem in front
  int brokerNumber = -1;     // -1: no broker
  // The line faults of the device (--drop, --split, --bad-check, --garbage,
  // --delay, --twice, --copy-delay);
  // only the controller, the ZOLV device and the radio module take them.
  Faults faults;
  std::string device;        // the device's name; empty when none was given
  std::vector<std::string> deviceArgs;  // as given after the name
  // The options of the named device; the others keep their defaults.
  ControllerOptions controller;
  ZolvOptions zolv;
  RadioOptions radio;
  std::vector<ScriptedStep> scripted;
};

// The text of devsim --help: every option and device above.
extern const char kHelpText[];

// A whole decimal number from lo to hi; false for anything else (empty text,
// signs where lo is 0, other characters, out of range).
bool ParseNumber(std::string_view text, long long lo, long long hi, long long& value);

// The option AOption's value AText as a number from lo to hi; false with a
// message in error otherwise.
bool OptionNumber(const std::string& option, const std::string& text, long long lo, long long hi, long long& value,
                  std::string& error);

// Parses the options, the device's name and its options; false with a
// message in error for an unknown option or device, a missing or bad value,
// or faults for a device that plays none. Parsing stops at --help.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// C escapes of scripted texts and modem answers: \r \n \t \xHH; any other
// escaped character stands for itself, and "\x" without two hex digits is
// taken as it is written.
std::string Unescape(const std::string& text);

}  // namespace zem::devsim
