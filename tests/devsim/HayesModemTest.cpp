#include "devsim/HayesModem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace zem::devsim {
namespace {

using namespace std::chrono_literals;

class CaptureLine : public Line {
 public:
  void Send(std::string_view bytes) override { out.append(bytes); }
  void HangUp() override { hungUp = true; }
  uint32_t ProgramSpeed() const override { return 0; }
  std::string Take() { return std::exchange(out, {}); }
  std::string out;
  bool hungUp = false;
};

// Records the data and hangs up on "BYE".
class Recorder : public Device {
 public:
  void Receive(std::string_view bytes, Line& line) override {
    got.append(bytes);
    if (bytes == "BYE") line.HangUp();
  }
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override { return due; }
  std::string got;
  std::optional<std::chrono::steady_clock::time_point> due;
};

class HayesModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modem.SetGuardTime(20ms);
    modem.SetDialDelay(0ms);
  }
  // Ticks for a while, as the transport would.
  void Idle(std::chrono::milliseconds d) {
    for (auto end = std::chrono::steady_clock::now() + d; std::chrono::steady_clock::now() < end;) {
      modem.Tick(line);
      std::this_thread::sleep_for(2ms);
    }
    modem.Tick(line);
  }
  void Connect() {
    modem.Receive("ATDT555\r", line);
    Idle(5ms);
    ASSERT_EQ(line.Take(), "\r\nCONNECT 9600\r\n");
    ASSERT_TRUE(modem.OnLine());
  }
  Recorder inner;
  HayesModem modem{inner};
  CaptureLine line;
};

TEST_F(HayesModemTest, CommandModeAnswers) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"AT\r", "\r\nOK\r\n"},
      {"atz\r\n", "\r\nOK\r\n"},
      {"HELLO\r", "\r\nERROR\r\n"},
      {"ATO\r", "\r\nNO CARRIER\r\n"},
      {"ATH\r", "\r\nOK\r\n"},
      {"\r", ""},
  };
  for (const auto& c : cases) {
    modem.Receive(c.in, line);
    EXPECT_EQ(line.Take(), c.out) << c.in;
  }
  EXPECT_EQ(modem.HangUps(), 0);
}

TEST_F(HayesModemTest, EscapeNeedsSilenceOnBothSides) {
  Connect();
  EXPECT_EQ(modem.LastNumber(), "555");
  // Pluses inside the data, or followed by more data within the guard
  // time, are data.
  modem.Receive("a+++b", line);
  Idle(30ms);
  modem.Receive("+++", line);
  modem.Receive("c", line);
  Idle(30ms);
  EXPECT_EQ(inner.got, "a+++b+++c");
  EXPECT_TRUE(modem.OnLine());
  // Framed by silence: command mode.
  modem.Receive("+++", line);
  Idle(40ms);
  EXPECT_EQ(line.Take(), "\r\nOK\r\n");
  EXPECT_FALSE(modem.OnLine());
  modem.Receive("ATO\r", line);
  EXPECT_EQ(line.Take(), "\r\nCONNECT\r\n");
  EXPECT_TRUE(modem.OnLine());
  Idle(30ms);
  modem.Receive("+++", line);
  Idle(40ms);
  line.Take();
  modem.Receive("ATH\r", line);
  EXPECT_EQ(line.Take(), "\r\nOK\r\n");
  EXPECT_FALSE(modem.Connected());
  EXPECT_EQ(modem.HangUps(), 1);
}

TEST_F(HayesModemTest, KeyDuringDialAndDeviceHangUp) {
  modem.SetDialDelay(1s);
  modem.Receive("ATD1\r", line);
  modem.Receive("\r", line);
  EXPECT_EQ(line.Take(), "\r\nNO CARRIER\r\n");
  Idle(5ms);
  EXPECT_FALSE(modem.Connected());

  modem.SetDialDelay(0ms);
  Connect();
  modem.Receive("BYE", line);
  EXPECT_EQ(line.Take(), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem.Connected());
  EXPECT_FALSE(line.hungUp);  // the modem stays; only the carrier went
}

// The transport ticks the device behind when it is due only while the modem
// is on line: in command mode the modem does not tick it at all.
TEST_F(HayesModemTest, DueOnlyWhileOnLine) {
  inner.due = std::chrono::steady_clock::now() + 37ms;
  EXPECT_FALSE(modem.NextDue());
  Connect();
  EXPECT_EQ(modem.NextDue(), inner.due);
  Idle(30ms);
  modem.Receive("+++", line);
  Idle(40ms);
  ASSERT_FALSE(modem.OnLine());
  EXPECT_FALSE(modem.NextDue());
}

}  // namespace
}  // namespace zem::devsim
