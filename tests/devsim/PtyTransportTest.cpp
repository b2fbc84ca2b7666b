// The simulator's pseudo-terminal transport and scripted peer, driven from
// a real port.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/WaitUntil.h"
#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/ScriptedPeer.h"

namespace zem::devsim {
namespace {

using ms = std::chrono::milliseconds;

// The listener's callbacks write here and the test's WaitUntil checks read it, so each access
// takes the lock; Get hands back a copy, so no caller reads the text unlocked.
struct Received {
  std::mutex lock;
  std::string data;
  bool lost = false;
  std::string Get() {
    std::lock_guard l(lock);
    return data;
  }
};

// Appends what the port delivers and marks a channel error as lost. It is declared after the port
// in each test, so it is destroyed first and detaches itself from a port that still exists.
struct Listener : TCustomPortLink {
  Received& r;
  explicit Listener(Received& AR) : r(AR) {}
  ~Listener() override { SetPort(nullptr); }
  void DataReceived(const std::string& d) override {
    std::lock_guard l(r.lock);
    r.data += d;
  }
  void DataSent(const std::string&) override {}
  void ChannelError() override {
    std::lock_guard l(r.lock);
    r.lost = true;
  }
};

using testing::WaitUntil;

// The peer listens at 9600 only. Opened at 19200, the program's speed reaches the transport, and
// both bytes of "hi" are dropped unheard; reopened at 9600, the same bytes match the script and
// bring back "yes".
TEST(PtyTransport, DeviceHearsOnlyAtItsSpeed) {
  ScriptedPeer peer(9600);
  peer.Expect("hi").Answer("yes");
  PtyTransport line(peer);
  ASSERT_TRUE(line.Start());
  TPort port;
  Received got;
  Listener l(got);
  l.SetPort(&port);
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(19200);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(line.ProgramSpeed(), 19200u);
  port.Send("hi");
  // Two: the whole of "hi", so nothing of it reached the peer.
  ASSERT_TRUE(WaitUntil([&] { return line.DroppedBytes() == 2; }));
  EXPECT_EQ(peer.Heard(), "");
  port.Close();
  port.Settings().SetBaudRate(9600);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  port.Send("hi");
  ASSERT_TRUE(WaitUntil([&] { return got.Get() == "yes"; }));
  EXPECT_EQ(peer.Matched(), std::vector<std::string>{"hi"});
  EXPECT_EQ(peer.StepsLeft(), 0u);
}

// The leading "zz" must be passed over before "A" matches, and the split answer must arrive as one
// "12345".
TEST(PtyTransport, ScriptSkipsNoiseSplitsAnswersAndHangsUp) {
  ScriptedPeer peer;
  peer.Expect("A").AnswerSplit("12345", 2, ms(5));
  peer.Expect("B").Answer("x", ms(10));
  // A hang-up discards what the program has not read yet: the program asks
  // for it only once it has everything.
  peer.Expect("C").HangUpAfter(ms(10));
  PtyTransport line(peer);
  ASSERT_TRUE(line.Start());
  TPort port;
  Received got;
  Listener l(got);
  l.SetPort(&port);
  port.Settings().SetPortName(line.Path());
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  port.Send("zzA");
  ASSERT_TRUE(WaitUntil([&] { return got.Get() == "12345"; }));
  port.Send("B");
  ASSERT_TRUE(WaitUntil([&] { return got.Get() == "12345x"; }));
  port.Send("C");
  // The hang-up shows as a channel error on the port, and the text already received stays as it
  // was.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lk(got.lock);
    return got.lost;
  }));
  EXPECT_EQ(got.Get(), "12345x");
  port.Close();
}

TEST(PtyTransport, PacedBytesTakeTheirLineTime) {
  ScriptedPeer peer;
  peer.Expect("go").Answer(std::string(48, 'p'));
  PtyOptions o;
  o.Pace = true;
  PtyTransport line(peer, o);
  ASSERT_TRUE(line.Start());
  TPort port;
  Received got;
  Listener l(got);
  l.SetPort(&port);
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(4800);  // 48 bytes: 100 ms on the line
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  port.Send("go");
  ASSERT_TRUE(WaitUntil([&] { return got.Get().size() == 48; }));
  // At ten bits per byte, 4800 baud carries 480 bytes a second, so the 48 bytes take 100 ms; the
  // bound of 80 ms leaves 20 ms below that.
  EXPECT_GE(std::chrono::duration_cast<ms>(std::chrono::steady_clock::now() - start).count(), 80);
  port.Close();
}

}  // namespace
}  // namespace zem::devsim
