/*
 * Checks the rules behind the port, dial and modem windows without showing a window: parsing a
 * speed, the fixed lists the port dialog offers, which dial strings pass, the text the modem
 * window shows for an action or a modem answer, and the reason a failed dial reports. Each test
 * runs a table of cases through one function and tags a failing check with the input that failed.
 */
#include "configurator/DialogLogic.h"
#include "configurator/Modem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zem {
namespace {

// A speed passes only as an unsigned decimal from 1 to 2147483647, and spaces around it are
// allowed; one past that bound, a sign, a fraction, the letter O in place of zero or a dollar
// prefix all give nullopt.
TEST(PortDialogLogic, SpeedMustBeAWholePositiveNumber) {
  const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
      {"19200", 19200},   {" 9600 ", 9600},   {"2147483647", 2147483647},
      {"", std::nullopt}, {"abc", std::nullopt}, {"96OO", std::nullopt},
      {"-9600", std::nullopt}, {"0", std::nullopt}, {"2147483648", std::nullopt},
      {"9600.5", std::nullopt}, {"$2580", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseBaudRate(text), want) << text;
  // The message for a bad speed quotes the text that was typed.
  EXPECT_NE(BadBaudRateMessage("abc").find("abc"), std::string::npos);
}

TEST(PortDialogLogic, ListsInTheirOrders) {
  // Fifteen speeds, fastest first: 115200 leads, 28800 is third and 50 is last.
  EXPECT_EQ(PortDialogBaudRates().size(), 15u);
  EXPECT_EQ(PortDialogBaudRates().front(), "115200");
  EXPECT_EQ(PortDialogBaudRates()[2], "28800");
  EXPECT_EQ(PortDialogBaudRates().back(), "50");
  EXPECT_EQ(PortDialogDataBits(), (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(PortDialogDtrNames().size(), 2u);
  EXPECT_EQ(PortDialogRtsNames()[2], "HANDHSAKE");
}

// A dial string needs at least one digit and at most 255 characters, and only dial characters may
// appear in it. Caret and tilde escapes, a CR, a semicolon and command letters such as L or S= are
// refused. Plus, spaces, brackets, dashes, commas, *, #, T, W, P, ! and @ pass.
TEST(DialNumber, OnlyDialCharactersPass) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"89161234567", true},
      {"+7 (916) 123-45-67", true},
      {"9,,0123", true},
      {"*99#", true},
      {"T0W123P4!@", true},
      {"", false},
      {"---", false},              // no digit
      {"123^M", false},            // caret escape: a CR, then a command
      {"123^MATH", false},
      {"123~+++", false},          // pause escape and an escape sequence
      {"123;ATZ", false},          // back to command mode
      {"123\rATZ", false},
      {"L", false},                // dial stored number: a command letter
      {"123S=1", false},
      {std::string(255, '1'), true},
      {std::string(256, '1'), false},
  };
  for (const auto& [number, ok] : cases) EXPECT_EQ(IsDialNumber(number), ok) << number;
}

TEST(ModemWindowText, ActionsAndAnswers) {
  // Action 0 replaces the window's text with the number and speed, action 2 has a text of its own,
  // and an unknown action leaves the text as it is.
  EXPECT_EQ(ModemActionText(0, "123", 9600).Change, TModemTextChange::Replace);
  EXPECT_EQ(ModemActionText(0, "123", 9600).Text,
            "Установка соединения ...\rНомер : 123\rСкорость : 9600 бод");
  EXPECT_EQ(ModemActionText(2, "123", 9600).Text, "Разрыв связи ...");
  EXPECT_EQ(ModemActionText(-1, "123", 9600).Change, TModemTextChange::None);

  struct Case {
    int id, action;
    TModemTextChange change;
    std::string text;
  };
  // An answer changes the text only when it fits the action under way. Id 0 during action 0
  // replaces it, and id 1 during action 2 appends. Id 2 during action 0 replaces it using the
  // description passed in. Every other pair leaves it unchanged.
  const std::vector<Case> cases = {
      {0, 0, TModemTextChange::Replace, "Соединение установлено.\rНомер : 55\rСкорость : 19200 бод"},
      {1, 2, TModemTextChange::Append, "\rСвязь разорвана."},
      {2, 0, TModemTextChange::Replace, "Соединение не установлено !\rЛиния занята !"},
      {0, 2, TModemTextChange::None, ""},  // CONNECT while hanging up
      {1, 0, TModemTextChange::None, ""},  // OK while dialling
      {2, 2, TModemTextChange::None, ""},
      {3, 0, TModemTextChange::None, ""},
      {4, 0, TModemTextChange::None, ""},
      {5, 0, TModemTextChange::None, ""},
  };
  for (const Case& c : cases) {
    const TModemText t = ModemCommandText(c.id, c.action, "55", 19200, "Линия занята !");
    EXPECT_EQ(t.Change, c.change) << c.id << "/" << c.action;
    EXPECT_EQ(t.Text, c.text) << c.id << "/" << c.action;
  }
}

TEST(DialDialog, TheFailureTextAlwaysEndsWithAReason) {
  struct Case {
    const char* received;
    int answer;
    const char* description;
    const char* reason;
  };
  // Text received from the modem wins once its leading blank lines are stripped. With nothing
  // received, the given description is used. With neither, each answer kind has a fixed reason.
  // Any answer without a reason of its own falls back to the time-out's reason, as answer 3 shows.
  const Case cases[] = {
      {"\r\nBUSY\r\n", 2, "Линия занята !", "BUSY\r\n"},  // the modem's own words first
      {"", 2, "Линия занята !", "Линия занята !"},
      {"\r\n\r\n", TModem::kAnswerAborted, "", "набор прерван"},
      {"", TModem::kAnswerTimeOut, "", "модем не ответил"},
      {"", TModem::kAnswerPortError, "", "порт не открывается"},
      {"", 3, "", "модем не ответил"},
  };
  for (const Case& c : cases) EXPECT_EQ(DialFailureReason(c.received, c.answer, c.description), c.reason) << c.reason;
}

}  // namespace
}  // namespace zem
