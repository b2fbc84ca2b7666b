#include "common/WaitUntil.h"
#include "configurator/SocketPort.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/OwedWaitClose.h"
#include "configurator/CrLineDevice.h"
#include "configurator/SocketPeers.h"
#include "devsim/HandshakeBroker.h"
#include "devsim/RadioModule.h"
#include "devsim/SocketTransport.h"
#include "radio/rm_net_impl.h"

namespace zem {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct NameCase {
  const char* name;
  bool handshake;
  bool socket;    // IsSocketName
  bool parsed;    // CreateClient
  int kind;       // 0 stream, 1 datagram
  const char* host;
  const char* port;
  bool handshakeAfter;
  int device;
};

TEST(SocketPortNames, ChooseTheLineAndParseTheAddress) {
  const NameCase cases[] = {
      {"COM3", false, false, false, 0, "", "", false, 0},
      {"/dev/ttyUSB0", false, false, false, 0, "", "", false, 0},
      {"", false, false, false, 0, "", "", false, 0},
      {"mybox:20", false, false, false, 0, "", "", false, 0},  // other letters are serial names
      {"tcp:\\\\127.0.0.1:5000", false, true, true, 0, "127.0.0.1", "5000", false, 0},
      {"127.0.0.1", false, true, true, 0, "127.0.0.1", "10001", false, 0},
      {"thost", false, true, true, 0, "thost", "10001", false, 0},
      {"UDP:\\\\localhost:7", false, true, true, 1, "localhost", "7", false, 0},
      {"tCp:\\\\h:", false, true, true, 0, "h", "", false, 0},
      {"tcp:\\\\", false, true, false, 0, "", "", false, 0},
      {"tcp:\\\\:99", false, true, true, 0, "", "99", false, 0},
      {"tcp:\\\\h:123", true, true, true, 0, "h", "5005", true, 123},
      {"tcp:\\\\h:http", true, true, true, 0, "h", "http", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSocketPort port;
    port.Settings().SetPortName(c.name);
    port.OpenHandshake = c.handshake;
    EXPECT_EQ(port.IsSocketName(), c.socket);
    if (!c.socket) continue;
    ASSERT_EQ(port.CreateClient(), c.parsed);
    if (!c.parsed) {
      EXPECT_EQ(port.Client(), nullptr);
      continue;
    }
    auto cl = port.Client();
    EXPECT_EQ(cl->SocketType(), c.kind);
    EXPECT_EQ(cl->Protocol(), c.kind == 1 ? 17 : 0);
    EXPECT_EQ(cl->RemoteHost(), c.host);
    EXPECT_EQ(cl->RemotePort(), c.port);
    EXPECT_EQ(port.OpenHandshake, c.handshakeAfter);
    if (c.handshake) {
      EXPECT_EQ(port.DeviceNumber, c.device);
    }
  }
}

TEST(SocketPortNames, WithoutAPrefixTheClientKeepsItsKind) {
  TSocketPort port;
  port.Settings().SetPortName("udp:\\\\127.0.0.1:1");
  ASSERT_TRUE(port.CreateClient());
  port.Settings().SetPortName("127.0.0.1:2");
  ASSERT_TRUE(port.CreateClient());
  EXPECT_EQ(port.Client()->SocketType(), 1);
}

// Records what a TPortLink is told, from any thread.
struct LinkLog {
  std::mutex mu;
  int opened = 0, closed = 0;
  std::string received, sent;
  void Attach(TPortLink& link) {
    link.OnOpen = [this](TPort*) { std::lock_guard lk(mu); ++opened; };
    link.OnClose = [this](TPort*) { std::lock_guard lk(mu); ++closed; };
    link.OnReceiveData = [this](const std::string& d) { std::lock_guard lk(mu); received += d; };
    link.OnSendData = [this](const std::string& d) { std::lock_guard lk(mu); sent += d; };
  }
  int Closed() { std::lock_guard lk(mu); return closed; }
  int Opened() { std::lock_guard lk(mu); return opened; }
  std::string Received() { std::lock_guard lk(mu); return received; }
  std::string Sent() { std::lock_guard lk(mu); return sent; }
};

// A port with a request device and a TPortLink on it.
class SocketPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.SetPort(&port_);
    link_.SetPort(&port_);
    log_.Attach(link_);
    device_.SetTimeOutMs(5000);  // generous: answers are expected
  }
  void TearDown() override {
    link_.SetPort(nullptr);
    device_.SetPort(nullptr);
  }
  bool OpenAt(const std::string& name) {
    port_.Settings().SetPortName(name);
    return port_.Open() != INVALID_HANDLE_VALUE;
  }
  TSocketPort port_;
  test::CrLineDevice device_;
  TPortLink link_;
  LinkLog log_;
};

TEST_F(SocketPortTest, RequestAndAnswerOverTcp) {
  test::EchoDevice echo;
  devsim::TcpTransport server(echo);
  ASSERT_TRUE(OpenAt("tcp:\\\\127.0.0.1:" + std::to_string(server.Port())));
  EXPECT_EQ(port_.Mode(), TSocketPort::TMode::Tcp);
  EXPECT_TRUE(port_.Active());
  EXPECT_EQ(log_.Opened(), 1);
  device_.Transact("PING", 1, 1);
  EXPECT_EQ(device_.LastResult(), rcOK);
  EXPECT_EQ(device_.ReplyPayload(), "PING");
  EXPECT_EQ(log_.Sent(), "PING\r");
  EXPECT_TRUE(port_.Close());
  EXPECT_FALSE(port_.Active());
  EXPECT_EQ(log_.Closed(), 1);
  EXPECT_EQ(log_.Received(), "PING\r");
}

// A throwing handler on the reader thread ends the waiting request with the
// channel error at once, and the reader goes on for the next request.
TEST_F(SocketPortTest, AThrowingHandlerOnTheReaderIsTheChannelError) {
  test::EchoDevice echo;
  devsim::TcpTransport server(echo);
  ASSERT_TRUE(OpenAt("tcp:\\\\127.0.0.1:" + std::to_string(server.Port())));
  device_.SetTimeOutMs(60000);  // only the fix ends the first request early
  for (bool typed : {true, false}) {
    {
      TPortLink thrower;
      thrower.OnReceiveData = [typed](const std::string&) {
        if (typed) throw std::runtime_error("handler");
        throw 7;
      };
      // Before the device in the link order.
      device_.SetPort(nullptr);
      thrower.SetPort(&port_);
      device_.SetPort(&port_);
      device_.Transact("PING", 1, 1);
      EXPECT_EQ(device_.LastResult(), rcChannelError) << typed;
    }
    device_.Transact("PONG", 1, 1);
    EXPECT_EQ(device_.LastResult(), rcOK) << typed;
    EXPECT_EQ(device_.ReplyPayload(), "PONG") << typed;
  }
  EXPECT_TRUE(port_.Close());
}

// The reader itself fails (here the client's own receive event throws, as
// an allocation that fails would): the port closes as on the peer's close,
// the waiting request ends at once, and the next one is told the socket is
// closed instead of waiting for an answer that cannot come.
TEST_F(SocketPortTest, AFailedReaderClosesThePort) {
  test::EchoDevice echo;
  devsim::TcpTransport server(echo);
  ASSERT_TRUE(OpenAt("tcp:\\\\127.0.0.1:" + std::to_string(server.Port())));
  port_.Client()->OnReceive = [](TBaseSocket*, const char*, int) { throw std::bad_alloc(); };
  device_.SetTimeOutMs(60000);  // only the fix ends the requests early
  const auto t0 = Clock::now();
  device_.Transact("PING", 1, 1);
  EXPECT_EQ(device_.LastResult(), rcChannelError);
  EXPECT_TRUE(testing::WaitUntil([&] { return !port_.Active(); }));
  EXPECT_EQ(log_.Closed(), 1);
  device_.Transact("PONG", 1, 1);
  EXPECT_EQ(device_.LastResult().Code, rcChannelError.Code);
  EXPECT_EQ(device_.LastResult().Text, "Сокет закрыт");
  EXPECT_LT(Clock::now() - t0, 30s);
}

TEST_F(SocketPortTest, RequestAndAnswerOverUdpGoToTheNamedPeer) {
  test::EchoDevice echo;
  devsim::UdpTransport server(echo);
  ASSERT_TRUE(OpenAt("udp:\\\\127.0.0.1:" + std::to_string(server.Port())));
  EXPECT_EQ(port_.Mode(), TSocketPort::TMode::Udp);
  EXPECT_EQ(log_.Opened(), 1);
  for (const char* req : {"ONE", "TWO"}) {
    device_.Transact(req, 1, 1);
    EXPECT_EQ(device_.LastResult(), rcOK);
    EXPECT_EQ(device_.ReplyPayload(), req);
  }
  EXPECT_EQ(server.Datagrams(), 2);
  EXPECT_EQ(log_.Received(), "ONE\rTWO\r");
}

TEST_F(SocketPortTest, ASilentUdpPeerEndsTheRequestByItsTimeOut) {
  test::SinkDevice sink;
  devsim::UdpTransport server(sink);
  ASSERT_TRUE(OpenAt("udp:\\\\127.0.0.1:" + std::to_string(server.Port())));
  device_.SetTimeOutMs(60);
  auto t0 = Clock::now();
  device_.Transact("HELLO", 1, 2);
  EXPECT_EQ(device_.LastResult(), rcNoAnswer);
  EXPECT_LT(Clock::now() - t0, 3s);  // bounded, not blocked in the receive
  // The simulator's thread may still be taking the second datagram.
  testing::WaitUntil([&] { return sink.Got().size() >= 12; });
  EXPECT_EQ(sink.Got(), "HELLO\rHELLO\r");
  EXPECT_EQ(log_.Sent(), "");  // nothing answered, nothing announced
}

TEST_F(SocketPortTest, PeerClosingMidRequestIsTheChannelErrorAndASendAfterItFails) {
  test::HangUpDevice hangup;
  devsim::TcpTransport server(hangup);
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  device_.Transact("PING", 1, 3);
  EXPECT_EQ(device_.LastResult(), rcChannelError);
  // The reader closed the port and told the links.
  testing::WaitUntil([&] { return log_.Closed() != 0; });
  EXPECT_EQ(log_.Closed(), 1);
  EXPECT_FALSE(port_.Active());

  device_.Transact("AGAIN", 1, 1);
  EXPECT_EQ(device_.LastResult(), (TResultCode{1, "Сокет закрыт"}));
  EXPECT_FALSE(port_.Active());
  EXPECT_THROW(port_.Send("x"), std::runtime_error);

  // The same port opens again afterwards.
  test::EchoDevice echo;
  devsim::TcpTransport second(echo);
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(second.Port())));
  device_.Transact("BACK", 1, 1);
  EXPECT_EQ(device_.LastResult(), rcOK);
}

TEST_F(SocketPortTest, AFailedSendDuringACloseIsStillReported) {
  test::SinkDevice sink;
  devsim::TcpTransport server(sink);
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  // A link that sends while the port is being closed: the block cannot go
  // out, and the sender must hear so even though the close is already
  // under way.
  std::atomic<int> threw{0}, sentAnyway{0};
  TPortLink closer;
  closer.OnClose = [&](TPort* p) {
    try {
      p->Send("late");
      ++sentAnyway;
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) == "Сокет закрыт") ++threw;
    }
  };
  closer.SetPort(&port_);
  EXPECT_TRUE(port_.Close());
  closer.SetPort(nullptr);
  EXPECT_EQ(threw, 1);
  EXPECT_EQ(sentAnyway, 0);
  EXPECT_EQ(log_.Sent(), "");
}

TEST_F(SocketPortTest, SendsRacingTheReadersCloseStaySafe) {
  test::HangUpDevice hangup;
  devsim::TcpTransport server(hangup);
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
    int failures = 0;
    for (int i = 0; i < 50 && failures == 0; ++i) {
      try {
        port_.Send("x");
      } catch (const std::runtime_error&) {
        ++failures;
      }
    }
    port_.Close();
  }
  SUCCEED();
}

TEST_F(SocketPortTest, StopFromAnotherThreadEndsAWaitingRequest) {
  test::SinkDevice sink;
  devsim::TcpTransport server(sink);
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  auto stopper = std::async(std::launch::async, [&] {
    EXPECT_TRUE(testing::WaitUntil([&] { return !sink.Got().empty(); }));
    device_.Stop();
  });
  auto t0 = Clock::now();
  device_.Transact("WAIT", 1, 1);
  stopper.get();
  EXPECT_EQ(device_.LastResult(), rcInterrupted);
  EXPECT_LT(Clock::now() - t0, 4s);
}

// A socket closed while a request waits for what the line owes ends that
// wait at once.
TEST_F(SocketPortTest, ClosingEndsTheWaitForOwedAnswers) {
  test::SinkDevice sink;
  devsim::TcpTransport server(sink);
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  EXPECT_TRUE(testing::ACloseEndsTheWaitForOwedAnswers(
      device_, [&] { return !sink.Got().empty(); }, [&] { port_.Close(); }));
}

TEST_F(SocketPortTest, CloseFromAnotherThreadWhileTheReaderWaits) {
  test::SinkDevice sink;
  devsim::TcpTransport server(sink);
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  auto closing = std::async(std::launch::async, [&] { return port_.Close(); });
  EXPECT_EQ(closing.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(closing.get());
  EXPECT_EQ(log_.Closed(), 1);
}

// A loopback port that nobody listens on any more.
int ClosedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Every failed open returns the invalid handle, tells no link, and says
// why in words of its own.
TEST_F(SocketPortTest, OpenFailuresSayWhy) {
  struct Case {
    std::string name;
    std::string why;
    bool whole;  // else the reason begins with it (the resolver's words vary)
  };
  const std::string refused = "tcp:\\\\127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  const Case cases[] = {
      {"tcp:\\\\", "не указан адрес", true},
      {"tcp:\\\\:10001", "не указан узел", true},
      {"tcp:\\\\0.0.0.0:10001", "адрес 0.0.0.0 не называет узла", true},
      {"1.2.3.400", "адрес «1.2.3.400» записан неверно", true},
      {"tcp:\\\\no-such-host.invalid:10001", "узел «no-such-host.invalid» не найден", false},
      {"tcp:\\\\127.0.0.1:", "не указан номер порта", true},
      {"tcp:\\\\127.0.0.1:0", "номер порта 0 вне пределов 1..65535", true},
      {"tcp:\\\\127.0.0.1:99999", "номер порта 99999 вне пределов 1..65535", true},
      {"tcp:\\\\127.0.0.1:no-such-port", "порт «no-such-port» — не число и не имя известной службы", true},
      {refused, SocketErrorText(ECONNREFUSED), true},
      // A broadcast peer needs a permission the port never asks for.
      {"udp:\\\\255.255.255.255:10001", SocketErrorText(EACCES), true},
  };
  port_.TimeOutMs = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(OpenAt(c.name));
    EXPECT_FALSE(port_.Active());
    const std::string why = port_.LastOpenError();
    if (c.whole)
      EXPECT_EQ(why, c.why);
    else
      EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
  }
  EXPECT_EQ(log_.Opened(), 0);
}

// A connect to an address that does not answer waits in steps and calls the
// wait hook between them (the programs keep their windows live there). A
// cancel or a close from the hook, or a cancel from another thread, ends it
// at once; a send meanwhile fails without waiting for it.
TEST_F(SocketPortTest, AWaitingConnectCallsTheWaitHookAndEndsWhenCancelled) {
  test::UnansweredAddress address;
  ASSERT_TRUE(address.Ready());
  device_.SetTimeOutMs(10000);  // only a connect that is not ended waits it out
  enum class How { CancelInHook, CloseInHook, CancelFromAnotherThread };
  struct HookRemover {
    ~HookRemover() { TCustomDevice::SetWaitHook(nullptr); }
  } remover;
  for (const How how : {How::CancelInHook, How::CloseInHook, How::CancelFromAnotherThread}) {
    SCOPED_TRACE(static_cast<int>(how));
    std::atomic<int> hooks{0};
    bool sendFailed = false;
    TCustomDevice::SetWaitHook([&] {
      if (hooks++ > 0) return;
      try {
        port_.Send("x");
      } catch (const std::runtime_error&) {
        sendFailed = true;
      }
      if (how == How::CancelInHook) port_.CancelOpen();
      if (how == How::CloseInHook) port_.Close();
    });
    std::future<void> canceller;
    if (how == How::CancelFromAnotherThread)
      canceller = std::async(std::launch::async, [&] {
        EXPECT_TRUE(testing::WaitUntil([&] { return hooks > 0; }, 15s));
        port_.CancelOpen();
      });
    EXPECT_FALSE(OpenAt(address.Name()));
    if (canceller.valid()) canceller.get();
    TCustomDevice::SetWaitHook(nullptr);
    EXPECT_GE(hooks, 1);
    EXPECT_TRUE(sendFailed);
    EXPECT_EQ(port_.LastOpenError(), SocketErrorText(ECANCELED));
    EXPECT_FALSE(port_.Active());
  }
  EXPECT_EQ(log_.Opened(), 0);
}

// The connect is bounded by the time-out the devices are set to now (the
// port dialog's), not by that of their last request.
TEST_F(SocketPortTest, TheConnectTakesTheTimeOutSetSinceTheLastRequest) {
  test::EchoDevice echo;
  devsim::TcpTransport server(echo);
  ASSERT_TRUE(OpenAt("tcp:\\\\127.0.0.1:" + std::to_string(server.Port())));
  device_.Transact("PING", 1, 1);
  ASSERT_EQ(device_.LastResult(), rcOK);
  ASSERT_EQ(device_.CurrentTimeOut(), 5000);
  port_.Close();
  device_.SetTimeOutMs(20);
  test::UnansweredAddress address;
  ASSERT_TRUE(address.Ready());
  EXPECT_FALSE(OpenAt(address.Name()));
  EXPECT_EQ(port_.LastOpenError(), SocketErrorText(ETIMEDOUT));
  const auto client = port_.Client();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->TimeOut.load(), 20);
}

class HandshakeTest : public SocketPortTest {
 protected:
  void SetUp() override {
    SocketPortTest::SetUp();
    broker_.AddDevice(123, echo_);
    port_.OpenHandshake = true;
    port_.BrokerPort = std::to_string(server_.Port());
  }
  test::EchoDevice echo_;
  devsim::HandshakeBroker broker_;
  devsim::TcpTransport server_{broker_};
};

TEST_F(HandshakeTest, AcceptedNumberConnectsToTheDevice) {
  ASSERT_TRUE(OpenAt("tcp:\\\\127.0.0.1:123"));
  EXPECT_EQ(broker_.LastRequest(), "OPEN 0000123");
  device_.Transact("PING", 1, 1);
  EXPECT_EQ(device_.LastResult(), rcOK);
  EXPECT_EQ(device_.ReplyPayload(), "PING");
}

TEST_F(HandshakeTest, RefusedNumberFailsTheOpen) {
  EXPECT_FALSE(OpenAt("tcp:\\\\127.0.0.1:999"));
  EXPECT_EQ(broker_.LastRequest(), "OPEN 0000999");
  EXPECT_FALSE(port_.Active());
  EXPECT_EQ(log_.Opened(), 0);
}

TEST_F(HandshakeTest, ASilentBrokerFailsWithinTheTimeOut) {
  broker_.SetGreeting("");
  device_.SetTimeOutMs(100);
  auto t0 = Clock::now();
  EXPECT_FALSE(OpenAt("tcp:\\\\127.0.0.1:123"));
  EXPECT_LT(Clock::now() - t0, 4s);
}

// Greets first and answers the start text.
class GreeterDevice : public devsim::Device, public devsim::ConnectionAware {
 public:
  void Connected(devsim::Line& line) override { line.Send("HELLO\r\n"); }
  void Receive(std::string_view bytes, devsim::Line& line) override {
    std::lock_guard lk(mu);
    got.append(bytes);
    if (got == "START\r\n") line.Send("READY\r\n");
  }
  std::string Got() {
    std::lock_guard lk(mu);
    return got;
  }
  std::mutex mu;
  std::string got;
};

TEST_F(SocketPortTest, StartTextAnswersAGreetingPeer) {
  GreeterDevice greeter;
  devsim::TcpTransport server(greeter);
  port_.StartText = "START";
  port_.StartTextWaitMs = 5000;
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  testing::WaitUntil([&] { return !greeter.Got().empty(); });
  EXPECT_EQ(greeter.Got(), "START\r\n");
  // Greeting and answer were consumed by the reader, not handed on.
  EXPECT_EQ(log_.Received(), "");
}

// Greets only when the test says so, and records what it is sent.
class HeldGreeterDevice : public devsim::Device {
 public:
  void Greet() { greet = true; }
  void Receive(std::string_view bytes, devsim::Line&) override {
    std::lock_guard lk(mu);
    got.append(bytes);
  }
  void Tick(devsim::Line& line) override {
    if (greet.exchange(false)) line.Send("HELLO\r\n");
  }
  std::string Got() {
    std::lock_guard lk(mu);
    return got;
  }
  std::atomic<bool> greet{false};
  std::mutex mu;
  std::string got;
};

TEST_F(SocketPortTest, ACloseDoesNotWaitForTheGreeting) {
  HeldGreeterDevice greeter;
  devsim::TcpTransport server(greeter);
  port_.StartText = "START";
  port_.StartTextWaitMs = 20000;
  ASSERT_TRUE(OpenAt("127.0.0.1:" + std::to_string(server.Port())));
  auto closing = std::async(std::launch::async, [&] { return port_.Close(); });
  const bool closedFirst = closing.wait_for(5s) == std::future_status::ready;
  // A greeting that comes after the close began is answered by nobody.
  greeter.Greet();
  EXPECT_TRUE(closedFirst);
  EXPECT_TRUE(closing.get());
  EXPECT_EQ(log_.Closed(), 1);
  EXPECT_EQ(greeter.Got(), "");
}

TEST_F(SocketPortTest, AdoptedSocketIsReadAndGivenBackOpen) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  port_.Settings().SetPortName("127.0.0.1");
  port_.SetHandle(sv[0]);
  EXPECT_TRUE(port_.Active());
  ASSERT_EQ(write(sv[1], "abc", 3), 3);
  testing::WaitUntil([&] { return !log_.Received().empty(); });
  EXPECT_EQ(log_.Received(), "abc");
  port_.SetHandle(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(port_.Active());
  // Still open: it belongs to whoever handed it in.
  EXPECT_EQ(write(sv[0], "z", 1), 1);
  close(sv[0]);
  close(sv[1]);
}

// A radio module served over TCP, and a device on a socket port to it that
// takes an answer from any address.
struct RadioOverTcp {
  RadioOverTcp(bool APacket, int ATimeOutMs) {
    port.Settings().SetPortName("tcp:\\\\127.0.0.1:" + std::to_string(server.Port()));
    rm.SetPort(&port);
    rm.SetDeviceId(255);
    rm.SetTransactions(1);
    rm.PacketMode = APacket ? 1 : 0;
    rm.SetTimeOutMs(ATimeOutMs);
  }
  ~RadioOverTcp() {
    rm.SetPort(nullptr);
    port.Close();
  }
  devsim::RadioModule module{5};
  devsim::TcpTransport server{module};
  TSocketPort port;
  TRM6150 rm;
};

// Over TCP as over a serial line: the radio module answers "1B" later than
// the engine waits for it (past its bound and the quiet time after it) and
// never hears the size, so the size write takes the answer to "1B" and the
// module keeps its old, longer size. Every frame said OK; the read-back
// finds the difference and the write fails.
TEST(SocketPortRadioModule, AWriteThatWentOutOfStepIsReadBackAndFails) {
  for (const bool packet : {true, false}) {
    SCOPED_TRACE(packet ? "packets" : "ASCII");
    RadioOverTcp rig(packet, 1000);
    const std::string old(120, '\x11');
    rig.module.SetConfigImage(old);
    devsim::RadioModule::Faults f;
    // Lost at 2000 ms, the line quiet until 3000 ms; the size write waits
    // for its answer until 4000 ms.
    f.delays = {std::chrono::milliseconds(3500)};
    f.unheard = {1};
    rig.module.SetFaults(f);
    ASSERT_NE(rig.port.Open(), INVALID_HANDLE_VALUE) << rig.port.LastOpenError();
    const std::string image(100, '\x22');
    EXPECT_FALSE(rig.rm.WriteConfigurationImage(image, 100));
    EXPECT_NE(rig.rm.LastResult().Text.find(kRMMayHoldIncompleteConfiguration), std::string::npos)
        << rig.rm.LastResult().Text;
    EXPECT_EQ(rig.module.ConfigImage().size(), 120u);
  }
}

// A peer gone owes nothing: once the connection has closed, the module's
// next operation fails at once, although what an earlier frame owes is
// still within its bound; a request already waiting for it is woken too.
TEST(SocketPortRadioModule, AGonePeerOwesNothing) {
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "the close wakes a request that waits" : "a request after the close");
    RadioOverTcp rig(true, 5000);
    devsim::RadioModule::Faults f;
    f.unheard = {0};  // the first version read owes its answer for ten seconds
    rig.module.SetFaults(f);
    ASSERT_NE(rig.port.Open(), INVALID_HANDLE_VALUE) << rig.port.LastOpenError();
    TRMVersion version;
    EXPECT_FALSE(rig.rm.ReadVersion(version));
    ASSERT_EQ(rig.port.Ledger().Owed(), 1u);
    bool dropped = false;
    if (waiting) {
      // Dropped once the next read waits for the owed answer.
      TCustomDevice::SetWaitHook([&] {
        if (!dropped) rig.server.DropConnection();
        dropped = true;
      });
    } else {
      rig.server.DropConnection();
      ASSERT_TRUE(testing::WaitUntil([&] { return !rig.port.Active(); }));
    }
    EXPECT_FALSE(rig.rm.ReadVersion(version));
    TCustomDevice::SetWaitHook(nullptr);
    EXPECT_EQ(dropped, waiting);
    EXPECT_NE(rig.rm.LastResult(), rcOK);
    // Told before the owed answer's bound: nothing was waited out.
    EXPECT_EQ(rig.port.Ledger().Owed(), 1u) << rig.rm.LastResult().Text;
  }
}

}  // namespace
}  // namespace zem
