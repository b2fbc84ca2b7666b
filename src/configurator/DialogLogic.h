#pragma once
// What the configurator's small dialogs decide, without a window: the port
// dialog's lists and its check of the typed speed, the dial dialog's check of
// the number, the texts of the modem progress window and the number dialog's
// limits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

// ---- port dialog ----

// "Скорость" items, in the dialog's order.
const std::vector<std::string>& PortDialogBaudRates();
// "Биты данных" items "5" to "8" (index = data bits - 5).
const std::vector<std::string>& PortDialogDataBits();
// "DTR контроль" and "RTS контроль" items (index = ordinal).
const std::vector<std::string>& PortDialogDtrNames();
const std::vector<std::string>& PortDialogRtsNames();

// A typed line speed: a whole positive number of bits per second, surrounding
// blanks allowed; none for anything else.
std::optional<int32_t> ParseBaudRate(std::string_view text);

// The message the port dialog shows, staying open, for a speed that is not a
// number.
std::string BadBaudRateMessage(std::string_view text);

// ---- dial dialog ----

// A number the modem may dial: digits and the dial modifiers * # + , ! @ W P T
// (either case), with blanks, "-", "(" and ")" as separators; 1 to 255
// characters with at least one digit. Anything else (a caret escape, "~", ";",
// letters that would be modem commands, control characters) is refused, so
// the number cannot carry commands to the modem.
bool IsDialNumber(std::string_view number);

// ---- modem progress window ----

enum class TModemTextChange { None, Replace, Append };

struct TModemText {
  TModemTextChange Change = TModemTextChange::None;
  std::string Text;  // lines separated by "\r"
};

// The modem's Action changed: 0 dialling, 2 hanging up by command, -1 none.
TModemText ModemActionText(int action, std::string_view number, int32_t baudRate);
// The modem recognised an answer of group answerId (0 CONNECT, 1 OK, 2 no
// connection, 3 ERROR, 4 aborted, 5 no answer, 6 port not opened) while
// doing action; description is the matched message's.
TModemText ModemCommandText(int answerId, int action, std::string_view number, int32_t baudRate,
                            std::string_view description);

// The text after "Подключение невозможно: " when a dial failed: what the
// modem answered (leading CR and LF removed); when it answered nothing, the
// reason the dial ended: the answer's description, or that the dial was
// aborted, that no answer came, or that the port could not be opened.
std::string DialFailureReason(std::string received, int answerId, const std::string& description);

}  // namespace zem
