#include "configurator/Modem.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "common/WaitUntil.h"
#include "configurator/CrLineDevice.h"
#include "core/Devices32.h"
#include "configurator/SocketPeers.h"
#include "configurator/SocketPort.h"
#include "devsim/HayesModem.h"
#include "devsim/SocketTransport.h"

namespace zem {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ModemText, ExpandControls) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ATDP123^M", "ATDP123\r"},
      {"^X", std::string(1, 24)},
      {"^?", std::string(1, 127)},
      {"^@", std::string(1, '\0')},
      {"^^", std::string(1, 30)},
      {"a^", "a@"},  // a caret at the end stands for caret and NUL
      {"^", "@"},
      {"~+++~", "~+++~"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandControls(c.in), c.out) << c.in;
}

TEST(ModemAnswers, DefaultTableAndRecognition) {
  TModemSettings s;
  TModemCommands& t = s.Commands;
  ASSERT_EQ(t.Count(), 4);
  EXPECT_EQ(t.Items(2)->Name, "Связь не установлена");
  EXPECT_EQ(t.Items(2)->MessageCount(), 4);
  t.SetExpected({0, 2, 3});
  struct Case {
    const char* text;
    int id;
    const char* description;
  } cases[] = {
      {"\r\nCONNECT 9600\r\n", 0, "Связь установлена"},
      {"\r\nOK\r\n", -1, nullptr},  // not expected while dialling
      {"xxBUSYxx", 2, "Линия занята !"},
      {"NO DIALTONE", 2, "Нет тонального сигнала в линии !"},
      {"ERROR", 3, "Ошибка при выполнении команды !"},
      {"", -1, nullptr},
  };
  for (const auto& c : cases) {
    auto [id, msg] = t.FindAnswer(c.text);
    EXPECT_EQ(id, c.id) << c.text;
    if (c.description) {
      ASSERT_NE(msg, nullptr);
      EXPECT_EQ(msg->Description, c.description);
    } else {
      EXPECT_EQ(msg, nullptr);
    }
  }
  // Groups match in list order: an earlier group wins over a later one.
  EXPECT_EQ(t.FindAnswer("ERROR CONNECT").first, 0);
}

TEST(ModemAnswers, TableLimitsAndCopies) {
  TModemCommands t;
  for (int i = 0; i < 10; ++i) ASSERT_NE(t.AddCommand("g", i), nullptr);
  EXPECT_EQ(t.AddCommand("eleventh", 10), nullptr);
  t.ClearCommands();
  t.AddCommand("big", 300)->AddMessage("X", "");
  t.SetExpected({0, 1, 300});
  EXPECT_EQ(t.FindAnswer("X").first, -1);  // ids above 255 never match

  TModemSettings a, b;
  a.Number = "555";
  a.PulsePrefix = "P";
  a.UseDCD = false;
  a.DTRHangUpTime = 7;
  a.Commands.SetExpected({1});
  a.Commands.Items(0)->AddMessage("LINK", "");
  b.Assign(a);
  EXPECT_EQ(b.Number, "555");
  EXPECT_EQ(b.DTRHangUpTime, 7);
  EXPECT_EQ(b.PulsePrefix, "");  // kept from the target
  EXPECT_TRUE(b.UseDCD);
  EXPECT_EQ(b.Commands.Items(0)->MessageCount(), 2);
  EXPECT_TRUE(b.Commands.ExpectedAnswers.none());
}

TEST(ModemAnswers, SplitAnswerAndTheHundredCharacterWindow) {
  TModem modem;
  modem.Settings().Commands.SetExpected({0, 2, 3});
  modem.DataReceived("CONN");
  EXPECT_EQ(modem.LastAnswer(), -1);
  modem.DataReceived("ECT 19200\r\n");
  EXPECT_EQ(modem.LastAnswer(), 0);
  EXPECT_EQ(modem.State(), 1);

  modem.DataReceived("NO CAR");
  modem.DataReceived(std::string(100, '.'));
  modem.DataReceived("RIER");
  EXPECT_EQ(modem.LastAnswer(), 0);  // the front has left the window
  EXPECT_EQ(modem.State(), 1);
  modem.DataReceived("\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem.LastAnswer(), 2);
  EXPECT_EQ(modem.State(), 0);
}

TEST(ModemAnswers, WhatAPeerSendsWhileNothingWaitsIsNotHoarded) {
  TModem modem;
  modem.Settings().Commands.SetExpected({0, 2, 3});
  const std::string chunk(4096, '.');
  for (int i = 0; i < 1024; ++i) modem.DataReceived(chunk);  // 4 MiB of chatter
  EXPECT_LE(modem.ModemReceivedData().size(), 100u);
  modem.DataReceived("\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem.LastAnswer(), 2);
  EXPECT_NE(modem.ModemReceivedData().find("NO CARRIER"), std::string::npos);
}

// Counts the runs of the engine's process-wide wait hook while installed.
struct WaitHookCounter {
  std::atomic<int> runs{0};
  WaitHookCounter() { TCustomDevice::SetWaitHook([this] { ++runs; }); }
  ~WaitHookCounter() { TCustomDevice::SetWaitHook(nullptr); }
};

// What the listeners were told, in order.
struct ListenerLog {
  std::mutex mu;
  std::vector<int> actions, commands, states;
  std::vector<std::string> sent;
  void Attach(TModemLink& l) {
    l.OnAction = [this](TModem* m) { std::lock_guard lk(mu); actions.push_back(m->Action()); };
    l.OnCommand = [this](TModem* m) { std::lock_guard lk(mu); commands.push_back(m->LastAnswer()); };
    l.OnChangeState = [this](TModem* m) { std::lock_guard lk(mu); states.push_back(m->State()); };
    l.OnSendCommand = [this](TModem*, const std::string& c) { std::lock_guard lk(mu); sent.push_back(c); };
  }
  std::vector<std::string> Sent() {
    std::lock_guard lk(mu);
    return sent;
  }
};

// A modem in front of an echoing device, reached over a loopback socket.
class ModemLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    front_.SetGuardTime(40ms);
    front_.SetDialDelay(10ms);
    port_.Settings().SetPortName("127.0.0.1:" + std::to_string(server_.Port()));
    modem_.SetPort(&port_);
    device_.SetPort(&port_);
    device_.SetTimeOutMs(5000);
    modem_.PauseMs = 12;
    modem_.SliceMs = 5;
    modem_.SecondMs = 100;
    modem_.DialTimeOut = 50;   // 5 s: answers are expected
    modem_.HangUpTimeOut = 50;
    modem_.Settings().Number = "123";
    link_.SetModem(&modem_);
    log_.Attach(link_);
  }
  void TearDown() override {
    link_.SetModem(nullptr);
    device_.SetPort(nullptr);
    modem_.SetPort(nullptr);
  }
  test::EchoDevice echo_;
  devsim::HayesModem front_{echo_};
  devsim::TcpTransport server_{front_};
  TSocketPort port_;
  TModem modem_;
  test::CrLineDevice device_;
  TModemLink link_;
  ListenerLog log_;
};

TEST_F(ModemLineTest, DialWithEachAnswerOfTheTable) {
  struct Case {
    const char* answer;
    int id;
    int state;
  } cases[] = {
      {"CONNECT 9600", 0, 1}, {"BUSY", 2, 0},  {"NO CARRIER", 2, 0}, {"NO DIALTONE", 2, 0},
      {"NO ANSWER", 2, 0},    {"ERROR", 3, 0}, {"OK", 5, 0},  // OK is not an answer to a dial
      {"", 5, 0},             // silence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    front_.SetDialAnswer(c.answer);
    if (c.id == 5) modem_.DialTimeOut = 1;
    EXPECT_EQ(modem_.Dial(), c.id);
    EXPECT_EQ(modem_.State(), c.state);
    EXPECT_EQ(modem_.Action(), -1);
    EXPECT_EQ(front_.LastNumber(), "123");
    if (c.state == 1) {
      modem_.DTRHangUp();  // no carrier line on a socket: ends by time
      front_.SetDialAnswer("");
      port_.Close();  // a fresh connection, so the front is in command mode
    }
    modem_.DialTimeOut = 50;
  }
  std::lock_guard lk(log_.mu);
  EXPECT_EQ(log_.sent.front(), "ATDP123\r");
  EXPECT_EQ(log_.actions.front(), 0);
  EXPECT_EQ(log_.actions[1], -1);
  EXPECT_EQ(log_.states.front(), 1);
}

TEST_F(ModemLineTest, ConnectCarriesDataAndHangUpByCommandEndsIt) {
  // The front hears the silence after "+++" by when its thread reads the
  // bytes: a guard far shorter than the seven pauses after it keeps a read
  // made late on a loaded machine from running "+++" into "ATH".
  front_.SetGuardTime(10ms);
  modem_.PauseMs = 50;
  EXPECT_EQ(modem_.Dial(), 0);
  EXPECT_TRUE(front_.OnLine());
  device_.Transact("DATA", 1, 1);
  EXPECT_EQ(device_.LastResult(), rcOK);
  EXPECT_EQ(device_.ReplyPayload(), "DATA");

  modem_.HangUpLine();
  // The "OK" to "+++" came during the pauses and was not taken for the
  // answer to the hang-up: the "ATH" went out and was answered.
  EXPECT_EQ(modem_.LastAnswer(), 1);
  EXPECT_EQ(modem_.State(), 0);
  EXPECT_EQ(front_.HangUps(), 1);
  EXPECT_FALSE(front_.Connected());
  auto sent = log_.Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[sent.size() - 2], "+++");
  EXPECT_EQ(sent.back(), "ATH\r");
}

TEST_F(ModemLineTest, AbortWhileDiallingSendsTheBreak) {
  front_.SetDialDelay(10s);
  auto aborter = std::async(std::launch::async, [&] {
    EXPECT_TRUE(testing::WaitUntil([&] { return !front_.LastNumber().empty(); }));
    modem_.Abort();
  });
  EXPECT_EQ(modem_.Dial(), TModem::kAnswerAborted);
  aborter.get();
  EXPECT_EQ(modem_.LastAnswer(), TModem::kAnswerAborted);
  auto sent = log_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], "\r");
  EXPECT_FALSE(front_.Connected());
}

TEST_F(ModemLineTest, AbortDuringTheHangUpPausesStopsTheSending) {
  modem_.PauseMs = 10000;
  ASSERT_TRUE(port_.Open() != INVALID_HANDLE_VALUE);
  auto t0 = Clock::now();
  auto aborter = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(30ms);
    modem_.Abort();
  });
  modem_.HangUpLine();
  aborter.get();
  EXPECT_LT(Clock::now() - t0, 9s);  // not the nine pauses
  EXPECT_EQ(modem_.LastAnswer(), TModem::kAnswerAborted);
  EXPECT_EQ(log_.Sent(), std::vector<std::string>{"\r"});
}

TEST_F(ModemLineTest, HangUpKeepsTheWaitHookRunningThroughItsPauses) {
  EXPECT_EQ(modem_.Dial(), 0);
  modem_.PauseMs = 150;  // more than one wait step each
  WaitHookCounter hook;
  int runsAtPlus = -1;
  Clock::time_point plusSent{}, athSent{};
  TModemLink watch;
  watch.OnSendCommand = [&](TModem*, const std::string& c) {
    if (c == "+++") {
      runsAtPlus = hook.runs;
      plusSent = Clock::now();
    }
    if (c == "ATH\r") athSent = Clock::now();
  };
  watch.SetModem(&modem_);
  const auto t0 = Clock::now();
  modem_.HangUpLine();
  watch.SetModem(nullptr);
  EXPECT_EQ(modem_.State(), 0);
  // Eight pauses of two steps each come before the "+++".
  EXPECT_GE(runsAtPlus, 8);
  EXPECT_GT(hook.runs, runsAtPlus);
  // Each pause lasts the time asked: nine come before the "+++" (the one
  // after it too) and seven after it, the modem's guard times around it.
  const std::chrono::milliseconds pause(modem_.PauseMs);
  EXPECT_GE(plusSent - t0, 9 * pause);
  EXPECT_GE(athSent - plusSent, 7 * pause);
}

TEST_F(ModemLineTest, CommandsThatCannotBeSent) {
  // Too long: refused whole, nothing goes out.
  modem_.Settings().Number = std::string(250, '1');
  EXPECT_EQ(modem_.Dial(), 3);
  EXPECT_TRUE(log_.Sent().empty());
  // Exactly 255 characters still go.
  modem_.Settings().Number = std::string(255 - 6, '2');
  modem_.DialTimeOut = 1;
  front_.SetDialAnswer("");
  EXPECT_EQ(modem_.Dial(), 5);
  EXPECT_EQ(log_.Sent().size(), 1u);
  // A port that cannot be opened.
  port_.Settings().SetPortName("tcp:\\\\");
  port_.Close();
  EXPECT_EQ(modem_.SendCommand("AT^M", false, 1, {1}).AnswerId, TModem::kAnswerPortError);
}

TEST(ModemOverADroppedConnection, HangUpReportsTheFailedSendAndEndsTheAction) {
  test::HangUpDevice hangup;  // drops the connection at the "+++"
  devsim::TcpTransport server(hangup);
  TSocketPort port;
  port.Settings().SetPortName("127.0.0.1:" + std::to_string(server.Port()));
  TModem modem;
  modem.SetPort(&port);
  modem.PauseMs = 1;
  TModemLink link;
  ListenerLog log;
  log.Attach(link);
  // Hold the sending until the port has seen the drop, so that "ATH" meets
  // a closed connection.
  link.OnSendCommand = [&](TModem*, const std::string& c) {
    if (c != "+++") return;
    testing::WaitUntil([&] { return !port.Active(); });
  };
  link.SetModem(&modem);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_THROW(modem.HangUpLine(), std::runtime_error);
  EXPECT_EQ(modem.Action(), -1);
  {
    std::lock_guard lk(log.mu);
    EXPECT_EQ(log.actions, (std::vector<int>{2, -1}));
  }
  link.SetModem(nullptr);
  modem.SetPort(nullptr);
}

// A serial line on a pseudo-terminal whose carrier and DTR a test controls.
class ModemLinePort : public TPort {
 public:
  std::atomic<bool> carrier{true};
  std::atomic<bool> dropsCarrier{true};  // carrier follows DTR
  std::atomic<int> dtrDrops{0}, dtrRaises{0};
  // When DTR last went down and up (SetDTR runs on the modem's caller's
  // thread, the test's own).
  Clock::time_point dtrDropped{}, dtrRaised{};
  bool SetDTR(bool AOn) override {
    ++(AOn ? dtrRaises : dtrDrops);
    (AOn ? dtrRaised : dtrDropped) = Clock::now();
    if (!AOn && dropsCarrier) carrier = false;
    return true;
  }

 protected:
  bool ReadModemLines(THandle, TPortStatus& AStatus) override {
    AStatus.RLSD = carrier;
    return true;
  }
};

class DTRHangUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    port_.Settings().SetPortName(name);
    ASSERT_NE(port_.Open(), INVALID_HANDLE_VALUE);
    modem_.SetPort(&port_);
    modem_.PollMs = 5;
    modem_.CarrierWaitMs = 50;
    // Connected, with the carrier seen by the port.
    modem_.Settings().Commands.SetExpected({0});
    modem_.DataReceived("CONNECT\r\n");
    testing::WaitUntil([&] { return port_.Status().RLSD; });
  }
  void TearDown() override {
    modem_.SetPort(nullptr);
    port_.Close();
    close(master_);
    close(slave_);
  }
  int master_ = -1, slave_ = -1;
  ModemLinePort port_;
  TModem modem_;
};

TEST_F(DTRHangUpTest, CarrierLossEndsIt) {
  modem_.Settings().DTRHangUpTime = 5000;
  auto t0 = Clock::now();
  modem_.DTRHangUp();
  EXPECT_LT(Clock::now() - t0, 4s);
  EXPECT_EQ(modem_.State(), 0);
  EXPECT_EQ(port_.dtrDrops, 1);
  EXPECT_EQ(port_.dtrRaises, 1);
}

TEST_F(DTRHangUpTest, OkFromTheModemEndsItWithoutCarrierWatch) {
  modem_.Settings().UseDCD = false;
  modem_.Settings().DTRHangUpTime = 5000;
  port_.dropsCarrier = false;
  auto modemSide = std::async(std::launch::async, [&] {
    EXPECT_TRUE(testing::WaitUntil([&] { return port_.dtrDrops != 0; }));
    return write(master_, "\r\nOK\r\n", 6);
  });
  auto t0 = Clock::now();
  modem_.DTRHangUp();
  EXPECT_EQ(modemSide.get(), 6);
  EXPECT_LT(Clock::now() - t0, 4s);
  EXPECT_EQ(modem_.State(), 0);
  EXPECT_EQ(port_.dtrRaises, 1);
}

TEST_F(DTRHangUpTest, ZeroTimeHoldsDTRForHalfASecondAndAKeptCarrierKeepsTheState) {
  modem_.Settings().DTRHangUpTime = 0;
  port_.dropsCarrier = false;
  WaitHookCounter hook;
  modem_.DTRHangUp();
  EXPECT_GE(port_.dtrRaised - port_.dtrDropped, 500ms);
  EXPECT_GE(hook.runs, 5);  // the windows stay live while DTR is held low
  EXPECT_EQ(modem_.State(), 1);
  EXPECT_EQ(port_.dtrDrops, 1);
  EXPECT_EQ(port_.dtrRaises, 1);
}

}  // namespace
}  // namespace zem
