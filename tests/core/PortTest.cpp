// The serial port on real pseudo-terminal pairs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/WaitUntil.h"
#include "core/Port.h"
#include "core/ThreadPoolUsing.h"
#include "devsim/PtyTransport.h"
#include "devsim/ScriptedPeer.h"
#include "platform/BuildConfig.h"

namespace zem {
namespace {

using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

using testing::WaitUntil;

// The far side of a pseudo-terminal, held by the test itself.
struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[256];
    EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  termios Settings() const {
    termios t{};
    ::tcgetattr(master, &t);  // the slave's settings, as the program set them
    return t;
  }
  // What the program wrote within waitMs, or its first atLeast bytes once
  // they came.
  std::string ReadFor(int waitMs, size_t atLeast = SIZE_MAX) {
    std::string r;
    const auto end = Clock::now() + ms(waitMs);
    while (Clock::now() < end && r.size() < atLeast) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char b[256];
        ssize_t n = ::read(master, b, sizeof b);
        if (n > 0) r.append(b, static_cast<size_t>(n));
      }
    }
    return r;
  }
  void HangUp() {
    ::close(master);
    ::close(slave);
    master = slave = -1;
  }
};

// Records what a port tells its links, in order, from any thread.
struct Journal {
  std::mutex lock;
  std::vector<std::string> items;
  void Add(std::string s) {
    std::lock_guard l(lock);
    items.push_back(std::move(s));
  }
  std::vector<std::string> Items() {
    std::lock_guard l(lock);
    return items;
  }
  size_t Count(const std::string& s) {
    std::lock_guard l(lock);
    return static_cast<size_t>(std::count(items.begin(), items.end(), s));
  }
};

struct RecordingLink : TCustomPortLink {
  Journal& j;
  std::string name;
  RecordingLink(Journal& AJ, std::string AName) : j(AJ), name(std::move(AName)) {}
  ~RecordingLink() override { SetPort(nullptr); }
  void DataReceived(const std::string& d) override { j.Add(name + " got " + d); }
  void DataSent(const std::string& d) override { j.Add(name + " sent " + d); }
  void ChannelError() override { j.Add(name + " lost"); }
};

TEST(Port, BytesBothWaysReachEventThenLinksInOrder) {
  devsim::ScriptedPeer peer;
  peer.Expect("ping").Answer("pong");
  devsim::PtyTransport line(peer);
  ASSERT_TRUE(line.Start());
  Journal j;
  TPort port;
  port.Settings().SetPortName(line.Path());
  port.OnReceiveData = [&](const std::string& d) { j.Add("port got " + d); };
  port.OnSendData = [&](const std::string& d) { j.Add("port sent " + d); };
  RecordingLink a(j, "a"), b(j, "b");
  b.SetPort(&port);
  a.SetPort(&port);
  b.SetPort(&port);  // the same port again: still listed once
  EXPECT_EQ(port.Links(), (std::vector<TCustomPortLink*>{&b, &a}));
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(port.Active());
  port.Send("ping");
  ASSERT_TRUE(WaitUntil([&] { return j.Count("a got pong") == 1; }));
  // Each direction in its own order: the port's event, then the links in
  // order of attachment. (The answer may be told before the sending thread
  // has told of its request: they run on two threads.)
  std::vector<std::string> sent, got;
  for (const auto& item : j.Items()) (item.find(" sent ") != std::string::npos ? sent : got).push_back(item);
  EXPECT_EQ(sent, (std::vector<std::string>{"port sent ping", "b sent ping", "a sent ping"}));
  EXPECT_EQ(got, (std::vector<std::string>{"port got pong", "b got pong", "a got pong"}));
  EXPECT_EQ(peer.Heard(), "ping");
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Active());
}

struct LineCase {
  uint32_t baud;
  TParitys parity;
  TStopBits stop;
  speed_t speed;
  tcflag_t parityBits;  // PARODD | CMSPAR as the far side reads them
  bool twoStop;
};

TEST(Port, TermiosReadBackAfterOpen) {
  const std::vector<LineCase> cases = {
      {19200, TParitys::None, TStopBits::One, B19200, 0, false},
      {9600, TParitys::Odd, TStopBits::Two, B9600, PARODD, true},
      {115200, TParitys::Even, TStopBits::One, B115200, 0, false},
      {57600, TParitys::Mark, TStopBits::OneAndHalf, B57600, PARODD | CMSPAR, true},
      {4800, TParitys::Space, TStopBits::One, B4800, CMSPAR, false},
  };
  for (const auto& c : cases) {
    Pty pty;
    TPort port;
    port.Settings().SetPortName(pty.path);
    port.Settings().SetBaudRate(static_cast<int32_t>(c.baud));
    port.Settings().SetParity(c.parity);
    port.Settings().SetStopBits(c.stop);
    ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE) << c.baud;
    const termios t = pty.Settings();
    EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.baud;
    EXPECT_EQ(::cfgetispeed(&t), c.speed) << c.baud;
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityBits) << c.baud;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop) << c.baud;
    // A pseudo-terminal always reports 8 data bits without parity; raw mode.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
}

TEST(Port, OpenFailsWithoutTheDeviceOrWithRefusedSettings) {
  TPort port;
  port.Settings().SetPortName("/dev/zem-no-such-port");
  EXPECT_EQ(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(port.LastOpenError(), "нет такого устройства");

  Pty pty;
  for (auto set : std::vector<std::function<void(TPortSettings&)>>{
           [](TPortSettings& s) { s.SetBaudRate(0); },
           [](TPortSettings& s) { s.SetDataBits(9); },
       }) {
    TPortSettings s;
    s.SetPortName(pty.path);
    set(s);
    port.SetSettings(s);
    EXPECT_EQ(port.Open(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(port.Active());
    EXPECT_NE(port.LastOpenError().find("настройки линии"), std::string::npos) << port.LastOpenError();
  }
  port.Settings().SetDataBits(8);
  port.Settings().SetBaudRate(9600);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(port.LastOpenError(), "");
}

// A line that another program holds in exclusive mode is refused as busy,
// also where the kernel would let the open through (root), and the holder
// keeps its mode: nothing is sent, nothing is cleared on the way out.
TEST(Port, ALineHeldExclusivelyByAnotherIsRefusedAndKeepsItsMode) {
  Pty pty;
  const int holder = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0) << std::strerror(errno);
  ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
  auto exclusive = [&] {
    int on = -1;
    return ::ioctl(holder, TIOCGEXCL, &on) == 0 ? on : -1;
  };
  {
    TPort port;
    port.Settings().SetPortName(pty.path);
    EXPECT_EQ(port.Open(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.LastOpenError(), "порт занят другой программой");
    port.Send("never\r\n");
    EXPECT_EQ(exclusive(), 1);
  }
  EXPECT_EQ(exclusive(), 1);
  EXPECT_EQ(pty.ReadFor(50), "");
  // Once the holder lets go, the port opens.
  ::ioctl(holder, TIOCNXCL);
  ::close(holder);
  TPort port;
  port.Settings().SetPortName(pty.path);
  EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
}

TEST(Port, RatesWithoutASpeedConstantOpenAndTheDeviceHearsThem) {
  // The line carries bytes only when both ends use the same rate.
  for (uint32_t baud : {28800u, 12345u, 250000u, 9600u}) {
    SCOPED_TRACE(baud);
    devsim::ScriptedPeer peer(baud);
    peer.Expect("ping").Answer("pong");
    devsim::PtyTransport line(peer);
    ASSERT_TRUE(line.Start());
    TPort port;
    port.Settings().SetPortName(line.Path());
    port.Settings().SetBaudRate(static_cast<int32_t>(baud));
    port.Settings().SetParity(TParitys::Even);
    port.Settings().SetStopBits(TStopBits::Two);
    std::string got;
    std::mutex mu;
    port.OnReceiveData = [&](const std::string& d) {
      std::lock_guard lk(mu);
      got += d;
    };
    ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
    EXPECT_EQ(line.ProgramSpeed(), baud);
    port.Send("ping");
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard lk(mu);
      return got == "pong";
    }));
    port.Close();
  }
}

TEST(Port, CloseWhileDataFlows) {
  Pty pty;
  std::atomic<bool> stop{false};
  std::atomic<size_t> got{0};
  TPort port;
  port.Settings().SetPortName(pty.path);
  port.OnReceiveData = [&](const std::string& d) { got += d.size(); };
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  ::fcntl(pty.master, F_SETFL, O_NONBLOCK);
  // Stopped and joined however the test ends: a failed check must fail the
  // test, not abort the whole program on a joinable thread.
  std::jthread flood([&] {
    const std::string chunk(64, 'z');
    while (!stop) {
      if (::write(pty.master, chunk.data(), chunk.size()) < 0) std::this_thread::sleep_for(ms(1));
    }
  });
  struct StopFlood {
    std::atomic<bool>& stop;
    ~StopFlood() { stop = true; }
  } stopFlood{stop};
  ASSERT_TRUE(WaitUntil([&] { return got > 1000; }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.Close(), true);  // closing a closed port is fine
    ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  }
  stop = true;
  flood.join();
  EXPECT_TRUE(port.Close());
}

TEST(Port, FarSideHangUpEndsTheWorkerAndTellsTheLinks) {
  Pty pty;
  Journal j;
  TPort port;
  port.Settings().SetPortName(pty.path);
  RecordingLink link(j, "l");
  link.SetPort(&port);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  ASSERT_EQ(::write(pty.master, "bye", 3), 3);
  ASSERT_TRUE(WaitUntil([&] { return j.Count("l got bye") == 1; }));
  pty.HangUp();
  ASSERT_TRUE(WaitUntil([&] { return j.Count("l lost") == 1; }));
  std::this_thread::sleep_for(ms(150));
  EXPECT_EQ(j.Count("l lost"), 1u);  // told once; the worker does not spin
  // Writing to the dead line fails and is reported as well.
  port.Send("x");
  EXPECT_EQ(j.Count("l lost"), 2u);
  EXPECT_TRUE(port.Close());
}

TEST(Port, SendNotifiesEvenEmptyBlocksAndFailedWrites) {
  Journal j;
  TPort port;  // never opened
  RecordingLink link(j, "l");
  link.SetPort(&port);
  port.OnSendData = [&](const std::string& d) { j.Add("port sent [" + d + "]"); };
  port.Send("");
  port.Send("abc");
  EXPECT_EQ(j.Items(),
            (std::vector<std::string>{"port sent []", "l sent ", "port sent [abc]", "l sent abc", "l lost"}));
}

TEST(Port, LinePauseKeepsAGapAfterTheLastReceivedBlock) {
  Pty pty;
  Journal j;
  TPort port;
  port.Settings().SetPortName(pty.path);
  port.Settings().SetLinePause(100);
  RecordingLink link(j, "l");
  link.SetPort(&port);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  // The block is received after this moment, so the write comes at least
  // the pause after it, however late the test gets to send.
  const auto start = Clock::now();
  ASSERT_EQ(::write(pty.master, "r", 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return j.Count("l got r") == 1; }));
  port.Send("s");
  EXPECT_GE(std::chrono::duration_cast<ms>(Clock::now() - start).count(), 99);  // the tick counts whole ms
  EXPECT_EQ(pty.ReadFor(5000, 1), "s");
  EXPECT_EQ(pty.ReadFor(50), "");
}

TEST(Port, LinksMayComeAndGoWhileDataFlows) {
  Pty pty;
  TPort port;
  port.Settings().SetPortName(pty.path);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop) {
      (void)!::write(pty.master, "data", 4);
      std::this_thread::sleep_for(ms(1));
    }
  });
  Journal j;
  for (int i = 0; i < 200; ++i) {
    auto link = std::make_unique<RecordingLink>(j, "l");
    link->SetPort(&port);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    link.reset();  // detaches, waiting for a delivery in progress
  }
  stop = true;
  flood.join();
  EXPECT_TRUE(port.Links().empty());
}

TEST(Port, DestroyingThePortDetachesItsLinks) {
  Journal j;
  RecordingLink a(j, "a"), b(j, "b");
  {
    TPort port;
    a.SetPort(&port);
    b.SetPort(&port);
  }
  EXPECT_EQ(a.Port(), nullptr);
  EXPECT_EQ(b.Port(), nullptr);
}

TEST(Port, PortLinkEventsAndModemStatus) {
  Pty pty;
  TPort port;
  port.Settings().SetPortName(pty.path);
  Journal j;
  TPortLink link;
  link.OnOpen = [&](TPort* p) { j.Add(p == &port && p->Active() ? "open" : "open?"); };
  link.OnClose = [&](TPort*) { j.Add("close"); };
  link.OnChangeStatus = [&](TPort*, const TPortStatus& s) { j.Add(s.DTR ? "link dtr" : "link no dtr"); };
  link.OnReceiveData = [&](const std::string& d) { j.Add("got " + d); };
  port.OnChangeStatus = [&](TPort*, const TPortStatus& s) { j.Add(s.DTR ? "port dtr" : "port no dtr"); };
  link.SetPort(&port);
  EXPECT_EQ(link.Port(), &port);
  EXPECT_TRUE(port.Close());  // not open
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(port.Status().DTR);
  ASSERT_EQ(::write(pty.master, "x", 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return j.Count("got x") == 1; }));
  EXPECT_TRUE(port.Close());
  port.Settings().SetDTRControl(TDTRControl::DTR_DISABLE);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(port.Status().DTR);
  port.Close();
  if constexpr (kConfiguratorBuild) {
    EXPECT_EQ(j.Items(), (std::vector<std::string>{"close", "open", "port dtr", "link dtr", "got x", "close", "open",
                                                   "port no dtr", "link no dtr", "close"}));
  } else {
    EXPECT_EQ(j.Items(), (std::vector<std::string>{"port dtr", "got x", "port no dtr"}));
  }
}

// A descriptor adopted while the worker runs: the same worker goes on with
// it (the configurator's build discards what was waiting unread).
TEST(Port, AdoptedHandleKeepsTheRunningWorker) {
  Pty first, second;
  TPort port;
  port.Settings().SetPortName(first.path);
  std::mutex lock;
  std::string got;
  std::vector<std::thread::id> threads;
  port.OnReceiveData = [&](const std::string& d) {
    std::lock_guard l(lock);
    got += d;
    threads.push_back(std::this_thread::get_id());
  };
  auto received = [&] {
    std::lock_guard l(lock);
    return got;
  };
  const THandle old = port.Open();
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  ASSERT_EQ(::write(first.master, "1", 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return received() == "1"; }));

  const int fd = OpenSerialDevice(second.path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(second.master, "old", 3), 3);
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);  // waiting unread on the new line
  port.SetHandle(fd);
  EXPECT_TRUE(port.Active());
  ASSERT_EQ(::write(second.master, "new", 3), 3);
  const std::string want = kConfiguratorBuild ? "1new" : "1oldnew";
  ASSERT_TRUE(WaitUntil([&] { return received() == want; })) << received();
  {
    std::lock_guard l(lock);
    for (const auto& id : threads) EXPECT_EQ(id, threads.front());
  }
  EXPECT_TRUE(port.Close());
  ::close(old);
}

// Handlers on the worker may close the port and open it again; the worker
// goes on with the new line.
TEST(Port, WorkerHandlersMayCloseAndReopen) {
  Pty pty;
  TPort port;
  port.Settings().SetPortName(pty.path);
  std::mutex lock;
  std::string got;
  port.OnReceiveData = [&](const std::string& d) {
    {
      std::lock_guard l(lock);
      got += d;
    }
    if (d == "again") {
      EXPECT_TRUE(port.Close());
      EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE);
    }
  };
  auto seen = [&](const char* s) {
    std::lock_guard l(lock);
    return got.find(s) != std::string::npos;
  };
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  ASSERT_EQ(::write(pty.master, "again", 5), 5);
  ASSERT_TRUE(WaitUntil([&] { return seen("again"); }));
  // The reopened line is read (opening flushes what came before it, so the
  // far side says it again until it is heard).
  ASSERT_TRUE(WaitUntil([&] {
    (void)!::write(pty.master, "more", 4);
    return WaitUntil([&] { return seen("more"); }, ms(50));
  }));
  EXPECT_TRUE(port.Active());
  EXPECT_TRUE(port.Close());
}

// RTS toggling needs the driver's RS-485 mode, which a pseudo-terminal
// lacks: the line opens as with RTS raised, and the port says so for the
// log. The other RTS controls open without a word.
TEST(Port, RtsToggleWithoutRs485ModeOpensAndSaysSo) {
  for (TRTSControl rts : {TRTSControl::RTS_DISABLE, TRTSControl::RTS_ENABLE, TRTSControl::RTS_HANDHSAKE,
                          TRTSControl::RTS_TOGGLE}) {
    SCOPED_TRACE(static_cast<int>(rts));
    Pty pty;
    TPort port;
    port.Settings().SetPortName(pty.path);
    port.Settings().SetRTSControl(rts);
    ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE) << port.LastOpenError();
    if (rts == TRTSControl::RTS_TOGGLE) {
      EXPECT_NE(port.OpenNote().find("RTS"), std::string::npos) << port.OpenNote();
      EXPECT_NE(port.OpenNote().find(pty.path), std::string::npos) << port.OpenNote();
      // Told once per opening: the next one with other settings is clean.
      port.Close();
      port.Settings().SetRTSControl(TRTSControl::RTS_ENABLE);
      ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(port.OpenNote(), "");
    port.Close();
  }
}

// The worker runs at the port's priority where the system allows it; where
// it does not (raising it without the right) it runs at the normal one and
// the port works as ever.
TEST(Port, TheWorkerRunsAtThePortsPriority) {
  const auto niceOfThisThread = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  const int base = niceOfThisThread();
  // Whether this program may raise a thread's priority at all (root with
  // the right, or a nice limit that allows it), tried on a thread of its own.
  bool mayRaise = false;
  std::thread([&] {
    mayRaise = base > -20 && ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), base - 1) == 0;
  }).join();
  struct Case {
    TThreadPriority priority;
    int step;  // -1 lower (a higher nice value), 0 normal, 1 higher
  };
  const std::vector<Case> cases = {
      {TThreadPriority::tpIdle, -1},  {TThreadPriority::tpLowest, -1},  {TThreadPriority::tpLower, -1},
      {TThreadPriority::tpNormal, 0}, {TThreadPriority::tpHigher, 1},   {TThreadPriority::tpHighest, 1},
      {TThreadPriority::tpTimeCritical, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.priority));
    Pty pty;
    TPort port;
    port.Settings().SetPortName(pty.path);
    port.SetPriority(c.priority);
    std::atomic<int> nice{100};
    port.OnReceiveData = [&](const std::string&) { nice = niceOfThisThread(); };
    ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitUntil([&] {
      (void)!::write(pty.master, "x", 1);
      return WaitUntil([&] { return nice.load() != 100; }, ms(50));
    }));
    const int got = nice.load();
    if (c.step < 0) {
      EXPECT_TRUE(got > base || got == 19) << got << " from " << base;
    } else if (c.step > 0 && mayRaise) {
      EXPECT_LT(got, base);
    } else {
      EXPECT_EQ(got, base);  // normal, or refused: the line works all the same
    }
    port.Close();
    // The program's own threads keep theirs.
    EXPECT_EQ(niceOfThisThread(), base);
  }
}

TEST(ThreadPoolUsing, SwitchFollowsTheFirstCharacter) {
  struct Case {
    const char* value;  // null: unset
    bool exists, after;
  };
  for (const Case& c : {Case{"Yes", true, true}, Case{"yes", true, false}, Case{"N", true, false},
                        Case{"", true, false}, Case{nullptr, false, true}}) {
    if (c.value) ::setenv("USETHREADPOOL", c.value, 1);
    else ::unsetenv("USETHREADPOOL");
    bool sw = true;
    EXPECT_EQ(GetUseThreadPool(sw), c.exists) << (c.value ? c.value : "unset");
    EXPECT_EQ(sw, c.after) << (c.value ? c.value : "unset");
  }
  ::unsetenv("USETHREADPOOL");
}

}  // namespace
}  // namespace zem
