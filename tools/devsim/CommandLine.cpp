/*
 * Turns the simulator's argument list into a CommandLine: the general options before the device
 * name, then the named device's own options. ParseCommandLine walks the leading "--" arguments,
 * stops at the first other argument (the device), checks that the device exists and that faults
 * were given only to a device that plays them. It then hands the rest to a per-device parser
 * through DeviceArgs. ParseNumber, OptionNumber and Unescape turn argument texts into bounded
 * numbers and raw bytes. Every failure returns false with a one-line message in the caller's error
 * string.
 */
#include "devsim/CommandLine.h"

#include <charconv>

#include "core/HexText.h"

namespace zem::devsim {

// Accepts only plain decimal digits with an optional '-' (std::from_chars takes no '+', no spaces
// and no base prefix), and only when the whole text is consumed. A value that overflows long long
// fails through ec. On failure value is left as it was.
bool ParseNumber(std::string_view text, long long lo, long long hi, long long& value) {
  // std::from_chars would fail on empty text too; the early return keeps that case explicit.
  if (text.empty()) return false;
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  value = v;
  return true;
}

// The message names the option and its range, e.g. "devsim: --tcp takes a number from 0 to 65535,
// not 'abc'".
bool OptionNumber(const std::string& option, const std::string& text, long long lo, long long hi, long long& value,
                  std::string& error) {
  if (ParseNumber(text, lo, hi, value)) return true;
  error = "devsim: " + option + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
          ", not '" + text + "'";
  return false;
}

const char kHelpText[] =
    "usage: devsim [options] DEVICE [ARGS...]\n"
    "\n"
    "Plays a device on the master side of a new pseudo-terminal and prints the\n"
    "path of its slave side (the port a program opens) as the first line on\n"
    "standard output; runs until SIGINT or SIGTERM.\n"
    "\n"
    "options:\n"
    "  --help          this text\n"
    "  --pace          send at the line rate of the speed the program set\n"
    "  --speed N       the device listens only when the program's speed is N\n"
    "                  (default: any speed)\n"
    "  --tcp PORT      serve on TCP 127.0.0.1:PORT instead (0: any free port);\n"
    "                  the first line is then the port name, tcp:\\\\127.0.0.1:PORT\n"
    "  --udp PORT      the same over UDP (udp:\\\\127.0.0.1:PORT)\n"
    "  --modem ANSWER  front the device with a Hayes modem that answers a dial\n"
    "                  with ANSWER (\"CONNECT 9600\", \"BUSY\", ...)\n"
    "  --broker N      with --tcp: a connection broker that greets, takes\n"
    "                  \"OPEN %.07d\" and relays device number N to the device\n"
    "\n"
    "faults of a bad line (controller, zolv and radio):\n"
    "  --drop N        the next N requests are heard but neither done nor answered\n"
    "  --split N       the next N answers go out one byte at a time\n"
    "  --bad-check N   the next N answers carry a wrong check byte\n"
    "  --garbage TEXT  TEXT goes out before every answer (C escapes: \\r \\n \\xHH)\n"
    "  --delay MS      every answer goes out MS milliseconds after its request\n"
    "  --twice N       the next N answers go out twice, the very same bytes again\n"
    "  --copy-delay MS the second copy goes out MS milliseconds after the first\n"
    "                  (default 150)\n"
    "\n"
    "devices:\n"
    "  controller [--rc] [--id N]\n"
    "                  a 7300.2 controller (7300.2RC with --rc) answering as\n"
    "                  device id N (default 1), in either framing\n"
    "  scripted EXPECT=ANSWER ...\n"
    "                  a scripted peer: each pair is one step, in order; the\n"
    "                  texts take C escapes (\\r \\n \\xHH)\n"
    "  zolv [--speed N] [--loader] [--expect FILE]\n"
    "                  a ZOLV device whose main program listens at N (default\n"
    "                  57600); --loader starts it in its boot loader; after each\n"
    "                  update it prints how many blocks it received and, with\n"
    "                  --expect, whether its image equals FILE\n"
    "  radio [--address N] [--image FILE] [--version TEXT] [--refuse-eeprom-reads CODE]\n"
    "                  a radio module at address N (default 1) whose\n"
    "                  configuration area holds FILE (default: an empty image);\n"
    "                  --version sets the text it answers the version request\n"
    "                  with (default \"RM6150 v1.0\");\n"
    "                  with --refuse-eeprom-reads it answers every EEPROM read\n"
    "                  with the error CODE (80: access denied)\n"
    "  demo            no line: runs one request through the engine against a\n"
    "                  scripted peer in this process and prints what happens\n";

namespace {

// The arguments after the device's name, into the device's options.
class DeviceArgs {
 public:
  // Holds references only, so the device name, the argument vector and the error string must
  // outlive this object. ParseCommandLine passes fields of its own output for the first two.
  DeviceArgs(const std::string& device, const std::vector<std::string>& args, std::string& error)
      : device_(device), args_(args), error_(error) {}

  bool More() const { return i_ < args_.size(); }
  const std::string& Next() { return args_[i_++]; }
  // The value of the option just taken; false with a message when none follows.
  bool Value(const std::string& option, std::string& value) {
    if (!More() || args_[i_].empty()) {
      error_ = "devsim: " + device_ + " " + option + " needs a value (see devsim --help)";
      return false;
    }
    value = Next();
    return true;
  }
  // The option is reported with the device's name in front, e.g. "devsim: radio --address takes a
  // number from 0 to 255, not 'x'".
  bool Number(const std::string& option, long long lo, long long hi, long long& value) {
    std::string text;
    return Value(option, text) && OptionNumber(device_ + " " + option, text, lo, hi, value, error_);
  }
  bool Unknown(const std::string& option) {
    error_ = "devsim: unknown " + device_ + " option " + option + " (see devsim --help)";
    return false;
  }

 private:
  const std::string& device_;
  const std::vector<std::string>& args_;
  std::string& error_;
  size_t i_ = 0;
};

// Options may repeat and the last one wins; any argument that is not one of the two options ends
// parsing with an error.
bool ParseController(DeviceArgs& in, ControllerOptions& out) {
  long long n = 0;
  while (in.More()) {
    const std::string& a = in.Next();
    if (a == "--rc") {
      out.rc = true;
    } else if (a == "--id") {
      // The range check keeps the id within uint8_t before the cast.
      if (!in.Number(a, 0, 255, n)) return false;
      out.id = static_cast<uint8_t>(n);
    } else {
      return in.Unknown(a);
    }
  }
  return true;
}

bool ParseZolv(DeviceArgs& in, ZolvOptions& out) {
  long long n = 0;
  while (in.More()) {
    const std::string& a = in.Next();
    if (a == "--speed") {
      // A speed given here overrides the general --speed that ParseCommandLine copied into
      // out.speed beforehand.
      if (!in.Number(a, 0, UINT32_MAX, n)) return false;
      out.speed = static_cast<uint32_t>(n);
    } else if (a == "--loader") {
      out.loader = true;
    } else if (a == "--expect") {
      // The file name is stored as typed; nothing checks here that the file exists.
      if (!in.Value(a, out.expect)) return false;
    } else {
      return in.Unknown(a);
    }
  }
  return true;
}

bool ParseRadio(DeviceArgs& in, RadioOptions& out) {
  long long n = 0;
  while (in.More()) {
    const std::string& a = in.Next();
    if (a == "--address") {
      if (!in.Number(a, 0, 255, n)) return false;
      out.address = static_cast<uint8_t>(n);
    } else if (a == "--image") {
      if (!in.Value(a, out.image)) return false;
    } else if (a == "--version") {
      if (!in.Value(a, out.version)) return false;
    } else if (a == "--refuse-eeprom-reads") {
      // The range starts at 1 because 0 in refuseEEPROMReads means reads are answered normally, so
      // 0 cannot be asked for.
      if (!in.Number(a, 1, 255, n)) return false;
      out.refuseEEPROMReads = static_cast<uint8_t>(n);
    } else {
      return in.Unknown(a);
    }
  }
  return true;
}

// Each argument is split at its first '=', so the expected text cannot hold a literal '=' but the
// answer can. Unescaping happens after the split, so "\x3D" can still put that byte into the
// expected text. "ABC=" gives a step with an empty, silent answer.
bool ParseScripted(const std::vector<std::string>& args, std::vector<ScriptedStep>& out, std::string& error) {
  for (const std::string& a : args) {
    const size_t eq = a.find('=');
    if (eq == std::string::npos) {
      error = "devsim: scripted step without '=': " + a;
      return false;
    }
    out.push_back({Unescape(a.substr(0, eq)), Unescape(a.substr(eq + 1))});
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  // Resets every field so that a reused CommandLine keeps nothing from an earlier parse.
  out = CommandLine{};
  size_t i = 0;
  long long n = 0;
  std::string faultOption;  // the first fault given, for the message when the device plays none
  // Only arguments that begin with "--" are general options; the first argument that does not is
  // the device name, and everything after it belongs to the device, even if it starts with "--".
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    // Returns at once, so arguments after --help are never checked. An error in an option before
    // it has already returned false.
    if (a == "--help") {
      out.help = true;
      return true;
    }
    if (a == "--pace") {
      out.pace = true;
      continue;
    }
    // The fault options; they also take a value, and they are remembered so that a device that
    // plays no faults can be refused.
    const bool isFault = a == "--drop" || a == "--split" || a == "--bad-check" || a == "--garbage" || a == "--delay" ||
                         a == "--twice" || a == "--copy-delay";
    const bool takesValue =
        isFault || a == "--speed" || a == "--tcp" || a == "--udp" || a == "--modem" || a == "--broker";
    if (!takesValue) {
      error = "devsim: unknown option " + a + " (see devsim --help)";
      return false;
    }
    // For example, "--tcp" as the last argument stops here instead of reading past the end.
    if (i + 1 == args.size()) {
      error = "devsim: " + a + " needs a value (see devsim --help)";
      return false;
    }
    // The value is taken whatever it looks like; "--tcp --pace" gives "--pace" to OptionNumber,
    // which rejects it.
    const std::string& v = args[++i];
    if (isFault && faultOption.empty()) faultOption = a;
    if (a == "--speed") {
      if (!OptionNumber(a, v, 0, UINT32_MAX, n, error)) return false;
      out.speed = static_cast<uint32_t>(n);
    } else if (a == "--tcp" || a == "--udp") {
      if (!OptionNumber(a, v, 0, 65535, n, error)) return false;
      // Strips the leading "--", leaving "tcp" or "udp". A later --tcp or --udp replaces both the
      // kind and the port.
      out.net = a.substr(2);
      out.netPort = static_cast<int>(n);
    } else if (a == "--modem") {
      out.modemAnswer = Unescape(v);
    } else if (a == "--broker") {
      // The upper bound 9999999 is the largest number of seven decimal digits.
      if (!OptionNumber(a, v, 0, 9999999, n, error)) return false;
      out.brokerNumber = static_cast<int>(n);
    } else if (a == "--garbage") {
      out.faults.garbage = Unescape(v);
    } else if (a == "--delay") {
      // 3600000 ms is one hour, the longest delay accepted; --copy-delay below uses the same
      // bound.
      if (!OptionNumber(a, v, 0, 3600000, n, error)) return false;
      out.faults.answerDelay = std::chrono::milliseconds(n);
    } else if (a == "--copy-delay") {
      if (!OptionNumber(a, v, 0, 3600000, n, error)) return false;
      out.faults.copyDelay = std::chrono::milliseconds(n);
    } else {
      // Only the counting faults get here: --drop, --split, --twice and --bad-check. The other
      // fault options have their own branches above. The reference selects the Faults field to
      // set; --drop sets faults.silent.
      if (!OptionNumber(a, v, 0, INT32_MAX, n, error)) return false;
      int& count = a == "--drop"    ? out.faults.silent
                   : a == "--split" ? out.faults.splitBytes
                   : a == "--twice" ? out.faults.twice
                                    : out.faults.badCheck;
      count = static_cast<int>(n);
    }
  }
  // No device name is not an error here; the result comes back with device empty.
  if (i == args.size()) return true;
  out.device = args[i++];
  out.deviceArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  const std::string& device = out.device;
  // The names here must match the dispatch below. A name that is known but not in playsFaults can
  // still be given no fault option.
  const bool playsFaults = device == "controller" || device == "zolv" || device == "radio";
  if (!playsFaults && device != "scripted" && device != "demo") {
    error = "devsim: unknown device " + device + " (see devsim --help)";
    return false;
  }
  // The device is checked first, so an unknown device is reported even when a fault was also
  // misplaced. faultOption holds the first fault given, e.g. "--drop" for "--drop 1 --split 2
  // scripted ...".
  if (!faultOption.empty() && !playsFaults) {
    error = "devsim: " + faultOption + " is for a controller, zolv or radio device, not " + device;
    return false;
  }
  DeviceArgs in(device, out.deviceArgs, error);
  if (device == "controller") return ParseController(in, out.controller);
  if (device == "zolv") {
    // The general --speed, when given, becomes the ZOLV default before its own options are read,
    // so "--speed 9600 zolv --speed 19200" leaves 19200.
    if (out.speed != 0) out.zolv.speed = out.speed;
    return ParseZolv(in, out.zolv);
  }
  if (device == "radio") return ParseRadio(in, out.radio);
  // Scripted steps use the raw argument vector, not DeviceArgs, since each argument is an
  // EXPECT=ANSWER pair, not an option.
  if (device == "scripted") return ParseScripted(out.deviceArgs, out.scripted, error);
  // Only demo reaches this point; it accepts no arguments at all.
  if (out.deviceArgs.empty()) return true;
  error = "devsim: demo takes no arguments, not " + out.deviceArgs.front();
  return false;
}

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      r += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r') {
      r += '\r';
    } else if (c == 'n') {
      r += '\n';
    } else if (c == 't') {
      r += '\t';
    } else if (c == 'x' && i + 2 < s.size() && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2])) {
      r += static_cast<char>(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
      i += 2;
    } else if (c == 'x') {
      // "\x" without two hex digits stays as written; the characters after it go through the loop
      // as ordinary input.
      r += "\\x";
    } else {
      // Any other escaped character stands for itself, so "\\" gives one backslash.
      r += c;
    }
  }
  return r;
}

}  // namespace zem::devsim
