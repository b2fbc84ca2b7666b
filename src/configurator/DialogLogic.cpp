/*
 * Gives the configurator's port, dial and modem-progress dialogs their item lists, input checks
 * and texts, without any window. The list functions hand out function-local static vectors that
 * are built on the first call and shared by later ones. ParseBaudRate and IsDialNumber check typed
 * text before it reaches the port or the modem. ModemActionText and ModemCommandText turn the
 * modem's action and recognised answer into a change of the progress window's text.
 * DialFailureReason picks what to say when a dial ends without a connection.
 */
#include "configurator/DialogLogic.h"

#include <cctype>
#include <limits>

#include "configurator/Modem.h"

namespace zem {

const std::vector<std::string>& PortDialogBaudRates() {
  static const std::vector<std::string> kItems = {"115200", "57600", "28800", "19200", "9600",
                                                  "4800",   "2400",  "1200",  "600",   "300",
                                                  "150",    "110",   "100",   "75",    "50"};
  return kItems;
}

const std::vector<std::string>& PortDialogDataBits() {
  static const std::vector<std::string> kItems = {"5", "6", "7", "8"};
  return kItems;
}

const std::vector<std::string>& PortDialogDtrNames() {
  static const std::vector<std::string> kItems = {"(DTR = OFF)", "(DTR = ON)"};
  return kItems;
}

const std::vector<std::string>& PortDialogRtsNames() {
  static const std::vector<std::string> kItems = {"(RTS = OFF)", "(RTS = ON)", "HANDHSAKE", "TOGGLE"};
  return kItems;
}

std::optional<int32_t> ParseBaudRate(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // The sum is kept in 64 bits and checked after each digit, so "2147483648" is refused at its
  // last digit instead of wrapping.
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  // Zero is no speed, so "0" and "000" are refused like text.
  if (value == 0) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string BadBaudRateMessage(std::string_view text) {
  return "'" + std::string(text) + "' - недопустимое значение скорости";
}

bool IsDialNumber(std::string_view number) {
  if (number.empty() || number.size() > 255) return false;
  bool digit = false;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digit = true;
      continue;
    }
    switch (c) {
      case '*': case '#': case '+': case ',': case '!': case '@':
      case 'W': case 'w': case 'P': case 'p': case 'T': case 't':
      case ' ': case '-': case '(': case ')':
        continue;
      default:
        return false;
    }
  }
  // Separators and modifiers alone, such as "(-)", hold no digit and are refused.
  return digit;
}

namespace {
std::string Line(std::string_view number, int32_t baudRate) {
  return "Номер : " + std::string(number) + "\r" + "Скорость : " + std::to_string(baudRate) + " бод";
}
}  // namespace

TModemText ModemActionText(int action, std::string_view number, int32_t baudRate) {
  switch (action) {
    case 0:
      return {TModemTextChange::Replace, "Установка соединения ...\r" + Line(number, baudRate)};
    case 2:
      return {TModemTextChange::Replace, "Разрыв связи ..."};
    default:
      // Action -1 and any other action leave the window's text as it is.
      return {};
  }
}

TModemText ModemCommandText(int answerId, int action, std::string_view number, int32_t baudRate,
                            std::string_view description) {
  if (answerId == 0 && action == 0)
    return {TModemTextChange::Replace, "Соединение установлено.\r" + Line(number, baudRate)};
  if (answerId == 1 && action == 2) return {TModemTextChange::Append, "\rСвязь разорвана."};
  if (answerId == 2 && action == 0)
    return {TModemTextChange::Replace, "Соединение не установлено !\r" + std::string(description)};
  // Any other pair leaves the text unchanged, for example OK while dialling.
  return {};
}

std::string DialFailureReason(std::string received, int answerId, const std::string& description) {
  // When the text is all CR and LF, find gives npos and the erase empties it, so "\r\n" falls
  // through to the description.
  received.erase(0, received.find_first_not_of("\r\n"));
  if (received.find_first_not_of("\r\n") != std::string::npos) return received;
  if (!description.empty()) return description;
  switch (answerId) {
    case TModem::kAnswerAborted: return "набор прерван";
    case TModem::kAnswerTimeOut: return "модем не ответил";
    case TModem::kAnswerPortError: return "порт не открывается";
    // Answer ids without a text of their own, CONNECT and ERROR among them, are told as no answer.
    default: return "модем не ответил";
  }
}

}  // namespace zem
