// The simulator program's command line: good lines parse, a bad value is an
// error with a message, never an exception.

#include "devsim/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>

namespace zem::devsim {
namespace {

TEST(DevsimCommandLine, OptionsBeforeTheDevice) {
  CommandLine cl;
  std::string error;
  // The general options come before the device name. Every word after the name goes to deviceArgs
  // as written, and the parser unescapes the modem answer, so the two-character text backslash-r
  // becomes a carriage return. Port 0 is accepted.
  ASSERT_TRUE(ParseCommandLine({"--pace", "--speed", "9600", "--tcp", "0", "--modem", "CONNECT\\r", "--broker", "42",
                                "controller", "--rc", "--id", "3"},
                               cl, error))
      << error;
  EXPECT_TRUE(cl.pace);
  EXPECT_EQ(cl.speed, 9600u);
  EXPECT_EQ(cl.net, "tcp");
  EXPECT_EQ(cl.netPort, 0);
  EXPECT_EQ(cl.modemAnswer, "CONNECT\r");
  EXPECT_EQ(cl.brokerNumber, 42);
  EXPECT_EQ(cl.device, "controller");
  EXPECT_EQ(cl.deviceArgs, (std::vector<std::string>{"--rc", "--id", "3"}));

  // The same CommandLine is reused here. The empty device shows that this parse keeps no device
  // from the earlier line. A line with only general options is valid, and 65535 is the highest
  // port accepted, since 65536 is refused below.
  ASSERT_TRUE(ParseCommandLine({"--udp", "65535"}, cl, error));
  EXPECT_EQ(cl.net, "udp");
  EXPECT_EQ(cl.netPort, 65535);
  EXPECT_TRUE(cl.device.empty());
  // Once --help is seen, the line succeeds even though an unknown option follows it. Without
  // --help, that option is an error, as the {"--bogus", "radio"} case below shows.
  ASSERT_TRUE(ParseCommandLine({"--help", "--bogus"}, cl, error));
  EXPECT_TRUE(cl.help);
}

// Each bad line trips on its first argument: a word, an empty string, a sign, a suffix, a leading
// space, a value past the option's range, a missing value or an unknown option. Some lines have no
// device after the bad value and are still refused.
TEST(DevsimCommandLine, BadValuesAreErrorsNamingTheOption) {
  const std::vector<std::vector<std::string>> bad = {
      {"--speed", "fast", "radio"}, {"--speed", "", "radio"},      {"--speed", "-1", "radio"},
      {"--speed", "96k", "radio"},  {"--speed", "99999999999"},    {"--tcp", "http", "radio"},
      {"--tcp", "65536", "radio"},  {"--udp", " 5", "radio"},      {"--broker", "x", "radio"},
      {"--broker", "-2", "radio"},  {"--broker", "12345678"},      {"--tcp"},
      {"--bogus", "radio"},
  };
  for (const auto& args : bad) {
    // A fresh CommandLine and error for each line, so no case sees what the one before it left
    // behind.
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, cl, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    // Only checks that the message names the offending option, not its exact wording, which the
    // later test pins down.
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
  }
}

TEST(DevsimCommandLine, NumbersAndEscapes) {
  // Starts at -7 so that a successful parse is visible as a change, and a refused one as no
  // change.
  long long v = -7;
  EXPECT_TRUE(ParseNumber("255", 0, 255, v));
  EXPECT_EQ(v, 255);
  // Only plain decimal digits within the given bounds pass. A sign, a hex prefix, a trailing
  // space, an exponent, an empty text and 256 (one past 255) are all refused.
  for (const char* text : {"256", "", "+1", "0x10", "1 ", "1e3"}) EXPECT_FALSE(ParseNumber(text, 0, 255, v)) << text;
  EXPECT_EQ(v, 255);  // untouched by a refused text

  // The escapes handled are \r, \n, \t, \xHH with two hex digits, and a doubled backslash for one
  // backslash.
  EXPECT_EQ(Unescape("a\\r\\n\\t\\x41\\x7e\\\\"), "a\r\n\tA~\\");
  // "\x" without two hex digits stays as written, never an exception.
  EXPECT_EQ(Unescape("\\xZZ"), "\\xZZ");
  // One hex digit is not enough, so the text is kept unchanged. A lone trailing backslash is also
  // kept, as the next line shows.
  EXPECT_EQ(Unescape("\\x4"), "\\x4");
  EXPECT_EQ(Unescape("end\\"), "end\\");
}


TEST(DevsimCommandLine, DeviceOptions) {
  // Pairs a command line with a check on the parsed result, so each case asserts only the fields
  // it is about.
  struct Case {
    std::vector<std::string> args;
    std::function<void(const CommandLine&)> check;
  };
  const Case cases[] = {
      {{"controller"},
       [](const CommandLine& cl) {
         // A bare device name gives the defaults: no --rc and id 1 for the controller, speed 57600
         // for zolv, and address 1 for the radio.
         EXPECT_FALSE(cl.controller.rc);
         EXPECT_EQ(cl.controller.id, 1);
       }},
      {{"controller", "--id", "255", "--rc"},
       [](const CommandLine& cl) {
         EXPECT_TRUE(cl.controller.rc);
         EXPECT_EQ(cl.controller.id, 255);
       }},
      {{"zolv"},
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.zolv.speed, 57600u);
         EXPECT_FALSE(cl.zolv.loader);
         EXPECT_EQ(cl.zolv.expect, "");
       }},
      // The general speed is the main program's unless the device's own is given.
      {{"--speed", "9600", "zolv"}, [](const CommandLine& cl) { EXPECT_EQ(cl.zolv.speed, 9600u); }},
      {{"--speed", "9600", "zolv", "--loader", "--speed", "115200", "--expect", "my fw.fw"},
       [](const CommandLine& cl) {
         // The --speed before "zolv" sets the general speed to 9600. The --speed after it is the
         // device's own and gives zolv.speed 115200. The --expect value keeps its space because it
         // is a single argument.
         EXPECT_EQ(cl.speed, 9600u);
         EXPECT_EQ(cl.zolv.speed, 115200u);
         EXPECT_TRUE(cl.zolv.loader);
         EXPECT_EQ(cl.zolv.expect, "my fw.fw");
       }},
      {{"radio"},
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.radio.address, 1);
         EXPECT_EQ(cl.radio.image, "");
         // Summing the three counters checks that all of them are zero with one assertion.
         EXPECT_EQ(cl.faults.silent + cl.faults.splitBytes + cl.faults.badCheck, 0);
         EXPECT_EQ(cl.faults.garbage, "");
       }},
      {{"radio", "--address", "0", "--image", "saved.map", "--version", "1.2", "--refuse-eeprom-reads", "80"},
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.radio.address, 0);
         EXPECT_EQ(cl.radio.image, "saved.map");
         EXPECT_EQ(cl.radio.version, "1.2");
         EXPECT_EQ(cl.radio.refuseEEPROMReads, 80);
       }},
      // A step's answer may be empty (silence) or hold "=" itself.
      {{"scripted", "AT\\r=\\r\\nOK\\r\\n", "PING=", "a=b=c", "=\\x06"},
       [](const CommandLine& cl) {
         // Each step splits at its first '='. So "a=b=c" gives "a" and "b=c", "PING=" gives an
         // empty answer, and "=\\x06" gives an empty expect. Both sides are unescaped.
         ASSERT_EQ(cl.scripted.size(), 4u);
         EXPECT_EQ(cl.scripted[0].expect, "AT\r");
         EXPECT_EQ(cl.scripted[0].answer, "\r\nOK\r\n");
         EXPECT_EQ(cl.scripted[1].expect, "PING");
         EXPECT_EQ(cl.scripted[1].answer, "");
         EXPECT_EQ(cl.scripted[2].expect, "a");
         EXPECT_EQ(cl.scripted[2].answer, "b=c");
         EXPECT_EQ(cl.scripted[3].expect, "");
         EXPECT_EQ(cl.scripted[3].answer, "\x06");
       }},
      {{"scripted"}, [](const CommandLine& cl) { EXPECT_TRUE(cl.scripted.empty()); }},
      {{"demo"}, [](const CommandLine& cl) { EXPECT_EQ(cl.device, "demo"); }},
      {{"--drop", "2", "--split", "3", "--bad-check", "2147483647", "--garbage", "\\x1b\\x01zz", "controller"},
       [](const CommandLine& cl) {
         // Fault options go before the device name. 2147483647 is the largest value --bad-check
         // accepts, and 2147483648 is refused in the next test.
         EXPECT_EQ(cl.faults.silent, 2);
         EXPECT_EQ(cl.faults.splitBytes, 3);
         EXPECT_EQ(cl.faults.badCheck, 2147483647);
         EXPECT_EQ(cl.faults.garbage, "\x1b\x01zz");
         // Faults not named on the command line stay at zero and status stays unset.
         EXPECT_EQ(cl.faults.staleFirst + cl.faults.corruptFirst + cl.faults.foreignFirst, 0);
         EXPECT_FALSE(cl.faults.status);
       }},
      {{"--split", "1", "zolv", "--loader"}, [](const CommandLine& cl) { EXPECT_EQ(cl.faults.splitBytes, 1); }},
      {{"--drop", "0", "radio"}, [](const CommandLine& cl) { EXPECT_EQ(cl.faults.silent, 0); }},
      {{"--delay", "700", "radio"},
       [](const CommandLine& cl) { EXPECT_EQ(cl.faults.answerDelay, std::chrono::milliseconds(700)); }},
      {{"--twice", "3", "--copy-delay", "40", "radio"},
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.faults.twice, 3);
         EXPECT_EQ(cl.faults.copyDelay, std::chrono::milliseconds(40));
       }},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments with spaces so a failure's trace names the case that failed.
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    CommandLine cl;
    std::string error;
    // An ASSERT inside the loop ends the whole test at the first line that fails to parse.
    ASSERT_TRUE(ParseCommandLine(c.args, cl, error)) << error;
    c.check(cl);
  }
}

// The messages must match exactly. A bad number reads "<device> <option> takes a number from lo to
// hi, not '<text>'", and both a missing and an empty value read "needs a value". An option is
// unknown if it belongs to another device or only to the general line, such as --speed for a radio
// or --help after zolv. A fault option is refused for scripted and demo even when its value is 0,
// and only the first such option is named. An unknown device is reported ahead of any fault
// option.
TEST(DevsimCommandLine, BadDeviceOptionsAreRefusedWithAMessage) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"controller", "--id", "256"}, "devsim: controller --id takes a number from 0 to 255, not '256'"},
      {{"controller", "--id", "1x"}, "devsim: controller --id takes a number from 0 to 255, not '1x'"},
      {{"controller", "--id"}, "devsim: controller --id needs a value (see devsim --help)"},
      {{"controller", "--bogus"}, "devsim: unknown controller option --bogus (see devsim --help)"},
      {{"controller", "rc"}, "devsim: unknown controller option rc (see devsim --help)"},
      {{"zolv", "--speed", "fast"}, "devsim: zolv --speed takes a number from 0 to 4294967295, not 'fast'"},
      {{"zolv", "--speed", "4294967296"}, "devsim: zolv --speed takes a number from 0 to 4294967295, not '4294967296'"},
      {{"zolv", "--speed"}, "devsim: zolv --speed needs a value (see devsim --help)"},
      {{"zolv", "--expect"}, "devsim: zolv --expect needs a value (see devsim --help)"},
      {{"zolv", "--expect", ""}, "devsim: zolv --expect needs a value (see devsim --help)"},
      {{"zolv", "--help"}, "devsim: unknown zolv option --help (see devsim --help)"},
      {{"radio", "--address", "-1"}, "devsim: radio --address takes a number from 0 to 255, not '-1'"},
      {{"radio", "--image"}, "devsim: radio --image needs a value (see devsim --help)"},
      {{"radio", "--version", ""}, "devsim: radio --version needs a value (see devsim --help)"},
      {{"radio", "--refuse-eeprom-reads", "0"},
       "devsim: radio --refuse-eeprom-reads takes a number from 1 to 255, not '0'"},
      {{"radio", "--speed", "9600"}, "devsim: unknown radio option --speed (see devsim --help)"},
      {{"scripted", "a=b", "AT"}, "devsim: scripted step without '=': AT"},
      {{"demo", "now"}, "devsim: demo takes no arguments, not now"},
      {{"modem"}, "devsim: unknown device modem (see devsim --help)"},
      {{"--drop", "x", "radio"}, "devsim: --drop takes a number from 0 to 2147483647, not 'x'"},
      {{"--split", "-1", "zolv"}, "devsim: --split takes a number from 0 to 2147483647, not '-1'"},
      {{"--bad-check", "2147483648", "zolv"},
       "devsim: --bad-check takes a number from 0 to 2147483647, not '2147483648'"},
      {{"--bad-check"}, "devsim: --bad-check needs a value (see devsim --help)"},
      {{"--delay", "1.5", "radio"}, "devsim: --delay takes a number from 0 to 3600000, not '1.5'"},
      {{"--twice", "-2", "radio"}, "devsim: --twice takes a number from 0 to 2147483647, not '-2'"},
      {{"--copy-delay", "soon", "radio"}, "devsim: --copy-delay takes a number from 0 to 3600000, not 'soon'"},
      {{"--twice", "1", "scripted", "a=b"}, "devsim: --twice is for a controller, zolv or radio device, not scripted"},
      {{"--drop", "1", "scripted", "a=b"}, "devsim: --drop is for a controller, zolv or radio device, not scripted"},
      {{"--split", "0", "--garbage", "x", "demo"},
       "devsim: --split is for a controller, zolv or radio device, not demo"},
      {{"--garbage", "x", "bogus"}, "devsim: unknown device bogus (see devsim --help)"},
  };
  for (const auto& c : cases) {
    CommandLine cl;
    std::string error;
    // Streams the expected message so a parse that wrongly succeeds still shows which case it was.
    EXPECT_FALSE(ParseCommandLine(c.args, cl, error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

TEST(DevsimCommandLine, HelpNamesEveryOptionAndDevice) {
  // Matches against the help text itself, so this test fails as soon as an option or device
  // disappears from it.
  const std::string help = kHelpText;
  for (const char* word : {"--help", "--pace", "--speed N", "--tcp PORT", "--udp PORT", "--modem ANSWER",
                           "--broker N", "--drop N", "--split N", "--bad-check N", "--garbage TEXT",
                           "--delay MS", "--twice N", "--copy-delay MS",
                           "controller [--rc] [--id N]", "zolv [--speed N] [--loader] [--expect FILE]",
                           "radio [--address N] [--image FILE]", "scripted EXPECT=ANSWER", "demo"}) {
    // Each word, placeholder included, must appear as a substring. For example, "--speed N" checks
    // both the option and how the help writes its argument.
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace zem::devsim
