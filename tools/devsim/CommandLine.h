#pragma once

// The simulator program's command line: the options before the device name,
// and the numbers and escaped texts its arguments hold. A bad value is an
// error with a message, never an exception.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zem::devsim {

struct CommandLine {
  bool help = false;
  bool pace = false;
  uint32_t speed = 0;        // 0: any speed
  std::string net;           // "tcp", "udp" or empty (a pseudo-terminal)
  int netPort = -1;
  std::string modemAnswer;   // empty: no modem in front
  int brokerNumber = -1;     // -1: no broker
  std::string device;        // the device's name; empty when none was given
  std::vector<std::string> deviceArgs;
};

// A whole decimal number from lo to hi; false for anything else (empty text,
// signs where lo is 0, other characters, out of range).
bool ParseNumber(std::string_view text, long long lo, long long hi, long long& value);

// The option AOption's value AText as a number from lo to hi; false with a
// message in error otherwise.
bool OptionNumber(const std::string& option, const std::string& text, long long lo, long long hi, long long& value,
                  std::string& error);

// Parses the options and the device's name; false with a message in error
// for an unknown option or a bad value. Parsing stops at --help.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// C escapes of scripted texts and modem answers: \r \n \t \xHH; any other
// escaped character stands for itself, and "\x" without two hex digits is
// taken as it is written.
std::string Unescape(const std::string& text);

}  // namespace zem::devsim
