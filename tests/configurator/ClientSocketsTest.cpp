#include "configurator/clientsockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "configurator/SocketPeers.h"
#include "common/WaitUntil.h"
#include "platform/Serial.h"
#include "devsim/SocketTransport.h"

namespace zem {
namespace {

using namespace std::chrono_literals;

TEST(ClientSocketAddresses, ResolveHostRules) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"", "0.0.0.0"},
      {"127.0.0.1", "127.0.0.1"},
      {"10.1.2.3", "10.1.2.3"},
      {"localhost", "127.0.0.1"},
      {"1.2.3.400", ""},        // begins with a digit but is no address
      {"9host", ""},            // digits are never looked up
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveHost(c.name), c.want) << c.name;
}

TEST(ClientSocketAddresses, ResolvePortRules) {
  EXPECT_EQ(ResolvePort(""), 0);
  EXPECT_EQ(ResolvePort("10001"), 10001);
  EXPECT_EQ(ResolvePort("0"), 0);
  EXPECT_EQ(ResolvePort("http"), 80);
  EXPECT_THROW(ResolvePort("no-such-service"), std::invalid_argument);
  EXPECT_THROW(ResolvePort("12ab"), std::invalid_argument);
  // A number that does not fit a port would silently name another port.
  EXPECT_THROW(ResolvePort("70000"), std::out_of_range);
  EXPECT_THROW(ResolvePort("-1"), std::out_of_range);
}

TEST(ClientSocketAddresses, MakeAddressOfUnknownHostIsNoPeer) {
  sockaddr_in a = MakeAddress("1.2.3.400", "5");
  EXPECT_EQ(a.sin_addr.s_addr, INADDR_NONE);
  EXPECT_EQ(ntohs(a.sin_port), 5);
}

// The reasons a connection meets are the socket's own, in words: neither
// the serial port's (a busy or forbidden port) nor the system's English.
TEST(ClientSocketAddresses, SocketReasonsAreTheirOwn) {
  for (int error : {EAGAIN, EACCES, EPERM, ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET}) {
    const std::string why = SocketErrorText(error);
    EXPECT_NE(why, SerialOpenErrorText(error)) << error;
    EXPECT_NE(why, std::strerror(error)) << error;
  }
}

// A connected TCP client against the simulator's loopback transport.
class TcpClientTest : public ::testing::Test {
 protected:
  void Connect(devsim::Device& dev) {
    server_ = std::make_unique<devsim::TcpTransport>(dev);
    client_.SetRemoteHost("127.0.0.1");
    client_.SetRemotePort(std::to_string(server_->Port()));
    client_.OnError = [this](TBaseSocket*, int e) { errors_.push_back(e); };
    ASSERT_TRUE(client_.Connect());
  }
  // The peers outlive the transport that calls them.
  test::EchoDevice echo_;
  test::SinkDevice sink_;
  test::HangUpDevice hangup_;
  std::unique_ptr<devsim::TcpTransport> server_;
  TTcpClient client_;
  std::vector<int> errors_;
};

TEST_F(TcpClientTest, SendAndReceiveCountBytes) {
  Connect(echo_);
  EXPECT_EQ(client_.SendLine("ping"), 6);
  char buf[16];
  EXPECT_EQ(client_.ReceiveExact(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "ping\r\n");
  EXPECT_EQ(client_.BytesSent(), 6u);
  EXPECT_EQ(client_.BytesReceived(), 6u);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TcpClientTest, ReceiveBlockingEndsAtTheTimeOut) {
  Connect(sink_);
  client_.TimeOut = 30;
  char buf[4];
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(client_.ReceiveBlocking(buf, 4), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], ETIMEDOUT);
  EXPECT_FALSE(client_.WaitForData(10));
}

TEST_F(TcpClientTest, CancellableReceiveEndsOnCloseOnCancelAndKeepsALatchedCancel) {
  Connect(hangup_);
  char buf[8];
  // A cancel that comes while nothing waits is kept for the next receive.
  client_.CancelReceive();
  EXPECT_EQ(client_.ReceiveCancellable(buf, 8), -1);

  // Cancel from another thread while the receive waits.
  auto pending = std::async(std::launch::async, [&] { return client_.ReceiveCancellable(buf, 8); });
  EXPECT_EQ(pending.wait_for(20ms), std::future_status::timeout);
  client_.CancelReceive();
  EXPECT_EQ(pending.get(), -1);

  // The peer closes the connection: 0.
  client_.SendBlock("x", 1);
  EXPECT_EQ(client_.ReceiveCancellable(buf, 8), 0);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TcpClientTest, CloseFromAnotherThreadEndsAWaitingReceive) {
  Connect(sink_);
  char buf[8];
  auto pending = std::async(std::launch::async, [&] { return client_.ReceiveCancellable(buf, 8); });
  EXPECT_EQ(pending.wait_for(20ms), std::future_status::timeout);
  client_.CloseSocket();
  EXPECT_LE(pending.get(), 0);
  EXPECT_FALSE(client_.Active());
  EXPECT_FALSE(client_.Connected());
}

TEST_F(TcpClientTest, ChangingTheRemoteHostClosesOnlyOnAChange) {
  Connect(sink_);
  client_.SetRemoteHost("127.0.0.1");
  EXPECT_TRUE(client_.Active());
  client_.SetRemoteHost("localhost");
  EXPECT_FALSE(client_.Active());
  EXPECT_FALSE(client_.Connected());
}

TEST(TcpClient, SendsALargeBlockWhole) {
  // A peer that reads slowly makes the kernel take the block in pieces.
  int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(ls, 1), 0);
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  const size_t kSize = 8 << 20;
  auto reader = std::async(std::launch::async, [&] {
    int c = accept(ls, nullptr, nullptr);
    size_t total = 0;
    char buf[65536];
    std::this_thread::sleep_for(20ms);
    for (ssize_t n; (n = recv(c, buf, sizeof buf, 0)) > 0;) total += static_cast<size_t>(n);
    close(c);
    return total;
  });
  TTcpClient client;
  client.SetRemoteHost("127.0.0.1");
  client.SetRemotePort(std::to_string(ntohs(a.sin_port)));
  ASSERT_TRUE(client.Connect());
  std::string block(kSize, 'z');
  EXPECT_EQ(client.SendBlock(block.data(), static_cast<int>(block.size())), static_cast<int>(kSize));
  client.CloseSocket();
  EXPECT_EQ(reader.get(), kSize);
  close(ls);
}

TEST(TcpClient, ConnectFailuresLeaveItUnconnected) {
  // A port nobody listens on: take a free one and close it again.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  struct Case {
    std::string host, port;
  } cases[] = {
      {"127.0.0.1", std::to_string(ntohs(a.sin_port))},  // refused
      {"", "10001"},                                     // no host
      {"1.2.3.400", "10001"},                            // no address
  };
  for (const auto& c : cases) {
    TTcpClient client;
    client.TimeOut = 500;
    int errors = 0;
    client.OnError = [&](TBaseSocket*, int) { ++errors; };
    client.SetRemoteHost(c.host);
    client.SetRemotePort(c.port);
    EXPECT_FALSE(client.Connect()) << c.host;
    EXPECT_GE(errors, 1) << c.host;
  }
  TTcpClient client;
  client.SetRemoteHost("127.0.0.1");
  client.SetRemotePort("not-a-port");
  EXPECT_THROW(client.Connect(), std::invalid_argument);
}

// A connect that waits calls its hook between steps, and a cancel ends it
// at once: from the hook, from another thread, or given just before it
// began (a cancel holds until it is reset).
TEST(TcpClient, AWaitingConnectCallsItsHookAndACancelEndsIt) {
  test::UnansweredAddress address;
  ASSERT_TRUE(address.Ready());
  enum class How { FromTheHook, FromAnotherThread, BeforeTheConnect, CloseFromTheHook };
  for (const How how : {How::FromTheHook, How::FromAnotherThread, How::BeforeTheConnect, How::CloseFromTheHook}) {
    SCOPED_TRACE(static_cast<int>(how));
    TTcpClient client;
    client.TimeOut = 10000;  // only a connect that is not ended waits it out
    client.SetRemoteHost("127.0.0.1");
    client.SetRemotePort(std::to_string(address.Port()));
    std::atomic<int> hooks{0};
    client.OnConnectWait = [&] {
      ++hooks;
      if (how == How::FromTheHook) client.CancelConnect();
      if (how == How::CloseFromTheHook) client.CloseSocket();
    };
    std::future<void> canceller;
    if (how == How::FromAnotherThread)
      canceller = std::async(std::launch::async, [&] {
        EXPECT_TRUE(testing::WaitUntil([&] { return hooks > 0; }, 15s));
        client.CancelConnect();
      });
    if (how == How::BeforeTheConnect) client.CancelConnect();
    EXPECT_FALSE(client.Connect());
    if (canceller.valid()) canceller.get();
    EXPECT_EQ(client.ConnectError(), SocketErrorText(how == How::CloseFromTheHook ? EBADF : ECANCELED));
    EXPECT_EQ(hooks > 0, how != How::BeforeTheConnect);
    // Reset, the cancel no longer holds: the next connect waits again.
    client.CloseSocket();
    client.ResetConnectCancel();
    client.TimeOut = 0;
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.ConnectError(), SocketErrorText(ETIMEDOUT));
  }
}

TEST(TcpClient, SelectOnAClosedSocketLeavesTheFlagsAlone) {
  TTcpClient client;
  bool rd = true, wr = true, ex = true;
  EXPECT_FALSE(client.SelectReady(&rd, &wr, &ex, 0));
  EXPECT_TRUE(rd && wr && ex);
  EXPECT_FALSE(client.WaitForData(0));
  EXPECT_FALSE(client.BindLocal());
  EXPECT_EQ(client.SendBlock("x", 1), -1);
}

TEST(UdpClient, BindLocalTakesTheLocalPairOnce) {
  TIpSocket s;
  s.SetSocketType(1);
  s.SetProtocol(17);
  s.SetLocalHost("127.0.0.1");
  s.SetLocalPort("0");
  int errors = 0;
  s.OnError = [&](TBaseSocket*, int) { ++errors; };
  s.OpenSocket();
  ASSERT_TRUE(s.Active());
  EXPECT_TRUE(s.BindLocal());
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(s.BindLocal());  // already bound
  EXPECT_EQ(errors, 1);
}

TEST(UdpClient, DatagramToTheSimulatorAndBack) {
  test::EchoDevice echo;
  devsim::UdpTransport server(echo);
  TTcpClient client;
  client.SetSocketType(1);
  client.SetProtocol(17);
  client.SetRemoteHost("127.0.0.1");
  client.SetRemotePort(std::to_string(server.Port()));
  ASSERT_TRUE(client.Connect());
  sockaddr_in to = MakeAddress("localhost", std::to_string(server.Port()));
  EXPECT_EQ(client.SendDatagram("abc", 3, 0, to), 3);
  char buf[16];
  socklen_t len = sizeof(sockaddr_in);
  EXPECT_EQ(client.ReceiveDatagram(buf, sizeof buf, 0, to, len), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  socklen_t tooSmall = 4;
  EXPECT_EQ(client.ReceiveDatagram(buf, sizeof buf, 0, to, tooSmall), -1);
}

}  // namespace
}  // namespace zem
