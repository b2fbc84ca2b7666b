#include "devsim/CommandLine.h"

#include <charconv>

#include "core/HexText.h"

namespace zem::devsim {

bool ParseNumber(std::string_view text, long long lo, long long hi, long long& value) {
  if (text.empty()) return false;
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool OptionNumber(const std::string& option, const std::string& text, long long lo, long long hi, long long& value,
                  std::string& error) {
  if (ParseNumber(text, lo, hi, value)) return true;
  error = "devsim: " + option + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
          ", not '" + text + "'";
  return false;
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  out = CommandLine{};
  size_t i = 0;
  long long n = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      out.help = true;
      return true;
    }
    if (a == "--pace") {
      out.pace = true;
      continue;
    }
    const bool takesValue = a == "--speed" || a == "--tcp" || a == "--udp" || a == "--modem" || a == "--broker";
    if (!takesValue) {
      error = "devsim: unknown option " + a + " (see devsim --help)";
      return false;
    }
    if (i + 1 == args.size()) {
      error = "devsim: " + a + " needs a value (see devsim --help)";
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--speed") {
      if (!OptionNumber(a, v, 0, UINT32_MAX, n, error)) return false;
      out.speed = static_cast<uint32_t>(n);
    } else if (a == "--tcp" || a == "--udp") {
      if (!OptionNumber(a, v, 0, 65535, n, error)) return false;
      out.net = a.substr(2);
      out.netPort = static_cast<int>(n);
    } else if (a == "--modem") {
      out.modemAnswer = Unescape(v);
    } else {
      if (!OptionNumber(a, v, 0, 9999999, n, error)) return false;
      out.brokerNumber = static_cast<int>(n);
    }
  }
  if (i < args.size()) {
    out.device = args[i++];
    out.deviceArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  }
  return true;
}

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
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
      r += "\\x";
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace zem::devsim
