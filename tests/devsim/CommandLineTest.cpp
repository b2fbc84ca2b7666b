// The simulator program's command line: good lines parse, a bad value is an
// error with a message, never an exception.

#include "devsim/CommandLine.h"

#include <gtest/gtest.h>

namespace zem::devsim {
namespace {

TEST(DevsimCommandLine, OptionsBeforeTheDevice) {
  CommandLine cl;
  std::string error;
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

  ASSERT_TRUE(ParseCommandLine({"--udp", "65535"}, cl, error));
  EXPECT_EQ(cl.net, "udp");
  EXPECT_EQ(cl.netPort, 65535);
  EXPECT_TRUE(cl.device.empty());
  ASSERT_TRUE(ParseCommandLine({"--help", "--bogus"}, cl, error));
  EXPECT_TRUE(cl.help);
}

TEST(DevsimCommandLine, BadValuesAreErrorsNamingTheOption) {
  const std::vector<std::vector<std::string>> bad = {
      {"--speed", "fast", "radio"}, {"--speed", "", "radio"},      {"--speed", "-1", "radio"},
      {"--speed", "96k", "radio"},  {"--speed", "99999999999"},    {"--tcp", "http", "radio"},
      {"--tcp", "65536", "radio"},  {"--udp", " 5", "radio"},      {"--broker", "x", "radio"},
      {"--broker", "-2", "radio"},  {"--broker", "12345678"},      {"--tcp"},
      {"--bogus", "radio"},
  };
  for (const auto& args : bad) {
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, cl, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
  }
}

TEST(DevsimCommandLine, NumbersAndEscapes) {
  long long v = -7;
  EXPECT_TRUE(ParseNumber("255", 0, 255, v));
  EXPECT_EQ(v, 255);
  for (const char* text : {"256", "", "+1", "0x10", "1 ", "1e3"}) EXPECT_FALSE(ParseNumber(text, 0, 255, v)) << text;
  EXPECT_EQ(v, 255);  // untouched by a refused text

  EXPECT_EQ(Unescape("a\\r\\n\\t\\x41\\x7e\\\\"), "a\r\n\tA~\\");
  // "\x" without two hex digits stays as written, never an exception.
  EXPECT_EQ(Unescape("\\xZZ"), "\\xZZ");
  EXPECT_EQ(Unescape("\\x4"), "\\x4");
  EXPECT_EQ(Unescape("end\\"), "end\\");
}

}  // namespace
}  // namespace zem::devsim
