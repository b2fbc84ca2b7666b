// When the answers of a radio module leave, seen from the program's end of
// a pseudo-terminal (and of a TCP connection): delays to the millisecond,
// delays of their own per answer, an answer held until the next request, an
// answer sent twice, a request never heard. Each answer is timed from the
// moment its request was written, so a bound from below holds however
// loaded the machine is; a bound from above bounds only the soonest of
// many, as a loaded machine only makes them later.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/WaitUntil.h"
#include "core/HexText.h"
#include "core/PacketFrame.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "devsim/SocketTransport.h"
#include "platform/Event.h"

namespace zem::devsim {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using TimedClock = std::chrono::steady_clock;

// The program's end of the line: raw bytes out, and a thread of its own
// that notes when each answer line (up to its CR LF) came in.
class ProgramEnd {
 public:
  struct Arrival {
    std::string line;
    TimedClock::time_point at;
  };
  // What one read gave: its bytes and when.
  struct Block {
    size_t bytes;
    TimedClock::time_point at;
  };

  explicit ProgramEnd(int fd) : fd_(fd), reader_([this] { Read(); }) {}
  ~ProgramEnd() {
    stop_ = true;
    wake_.Wake();
    reader_.join();
    ::close(fd_);
  }
  ProgramEnd(const ProgramEnd&) = delete;
  ProgramEnd& operator=(const ProgramEnd&) = delete;

  // Writes the bytes whole; the time just before the write.
  TimedClock::time_point Write(const std::string& bytes) {
    const auto at = TimedClock::now();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    EXPECT_EQ(done, bytes.size());
    return at;
  }
  std::vector<Arrival> Arrivals() {
    std::lock_guard l(mu_);
    return arrivals_;
  }
  size_t Count() {
    std::lock_guard l(mu_);
    return arrivals_.size();
  }
  std::vector<Block> Blocks() {
    std::lock_guard l(mu_);
    return blocks_;
  }

 private:
  void Read() {
    std::string pending;
    char buf[4096];
    while (!stop_) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents) wake_.Drain();
      if (!(p[0].revents & POLLIN)) continue;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      const auto at = TimedClock::now();
      if (n <= 0) continue;
      pending.append(buf, static_cast<size_t>(n));
      std::lock_guard l(mu_);
      blocks_.push_back({static_cast<size_t>(n), at});
      for (size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2))
        arrivals_.push_back({pending.substr(0, end + 2), at});
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  WakeFd wake_;
  std::mutex mu_;
  std::vector<Arrival> arrivals_;
  std::vector<Block> blocks_;
  std::thread reader_;
};

enum class Wire { kPty, kTcp };

// A radio module at address 1 on a line, and the program's end of it. EEPROM
// cell k holds 0xA0 + k, so each answer tells which read it answers.
struct ModuleOnLine {
  explicit ModuleOnLine(Wire wire) {
    for (int k = 0; k < 32; ++k)
      module.WriteEEPROM(static_cast<uint32_t>(k), std::string(1, static_cast<char>(0xA0 + k)));
    if (wire == Wire::kPty) {
      pty = std::make_unique<PtyTransport>(module);
      if (!pty->Start()) return;
      const int fd = ::open(pty->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return;
      termios t{};
      ::tcgetattr(fd, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
      end = std::make_unique<ProgramEnd>(fd);
    } else {
      tcp = std::make_unique<TcpTransport>(module);
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(tcp->Port());
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return;
      }
      int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      end = std::make_unique<ProgramEnd>(fd);
    }
  }
  // Writes the request and waits until the module has taken it.
  TimedClock::time_point Ask(const std::string& request) {
    const size_t before = module.Requests().size();
    const auto at = end->Write(request);
    EXPECT_TRUE(testing::WaitUntil([&] { return module.Requests().size() > before; }));
    return at;
  }
  bool AnswersCame(size_t n) {
    return testing::WaitUntil([&] { return end->Count() >= n; });
  }

  RadioModule module{1};
  std::unique_ptr<PtyTransport> pty;
  std::unique_ptr<TcpTransport> tcp;
  std::unique_ptr<ProgramEnd> end;
};

// Reads EEPROM cell k of the module at address `to`, in the ASCII framing.
std::string CellRequest(int k, uint8_t to = 1) {
  return BuildAsciiFrame(to, 0x42, "408500" + HexByte(static_cast<unsigned>(k)) + "00000001");
}

// The module's answer to that read.
std::string CellReply(int k) { return BuildAsciiFrame(0x42, 0x01, "00" + HexByte(0xA0u + static_cast<unsigned>(k))); }

milliseconds Since(TimedClock::time_point from, TimedClock::time_point to) {
  return std::chrono::duration_cast<milliseconds>(to - from);
}

// A device that asks for a tick 5 ms after one of the regular ones, half
// way to the next, and notes how late that tick came.
class HalfWayTicks : public Device {
 public:
  void Receive(std::string_view, Line&) override {}
  void Tick(Line&) override {
    std::lock_guard l(mu_);
    const auto now = TimedClock::now();
    if (!due_) {
      due_ = now + 5ms;
    } else if (now >= *due_) {
      late_.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - *due_));
      due_.reset();
    }
  }
  std::optional<TimedClock::time_point> NextDue() const override {
    std::lock_guard l(mu_);
    return due_;
  }
  std::vector<std::chrono::microseconds> Late() const {
    std::lock_guard l(mu_);
    return late_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<TimedClock::time_point> due_;
  std::vector<std::chrono::microseconds> late_;
};

// Every transport wakes for the time its device gives, not only at its
// regular ticks (10 ms apart, which would make every one of these 5 ms
// late or more, however idle the machine). A loaded machine only makes a
// tick later: the soonest of them tells, whatever the load.
TEST(DevsimTimedAnswers, TransportsTickWhenTheDeviceIsDue) {
  constexpr size_t kTicks = 25;
  const char* const kinds[] = {"pseudo-terminal", "TCP", "UDP"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    HalfWayTicks device;
    std::unique_ptr<PtyTransport> pty;
    std::unique_ptr<TcpTransport> tcp;
    std::unique_ptr<UdpTransport> udp;
    if (kind == kinds[0]) {
      pty = std::make_unique<PtyTransport>(device);
      ASSERT_TRUE(pty->Start());
    } else if (kind == kinds[1]) {
      tcp = std::make_unique<TcpTransport>(device);
    } else {
      udp = std::make_unique<UdpTransport>(device);
    }
    ASSERT_TRUE(testing::WaitUntil([&] { return device.Late().size() >= kTicks; }));
    pty.reset();
    tcp.reset();
    udp.reset();
    const std::vector<std::chrono::microseconds> late = device.Late();
    const auto soonest = *std::min_element(late.begin(), late.end());
    EXPECT_LT(soonest, 4ms) << "the soonest tick came " << soonest.count() << " us late";
  }
}

// A delay is kept to the millisecond: every answer comes no earlier than
// due, and the soonest within a few milliseconds of it, on a
// pseudo-terminal and over TCP. A loaded machine only makes an answer
// later (that the transports wake when an answer falls due, not at their
// next tick, is the case above's, and that it falls due at its delay the
// in-process case's: DevsimFaults.ADelayedAnswerGoesOutWithTheTickOnceDue).
TEST(DevsimTimedAnswers, ADelayIsKeptToTheMillisecond) {
  constexpr auto kDelay = 37ms;
  constexpr int kAnswers = 15;
  for (const Wire wire : {Wire::kPty, Wire::kTcp}) {
    SCOPED_TRACE(wire == Wire::kPty ? "pseudo-terminal" : "TCP");
    ModuleOnLine rig(wire);
    ASSERT_TRUE(rig.end);
    RadioModule::Faults f;
    f.answerDelay = kDelay;
    rig.module.SetFaults(f);
    std::vector<std::chrono::microseconds> late;
    for (int k = 0; k < kAnswers; ++k) {
      const auto asked = rig.Ask(CellRequest(k));
      ASSERT_TRUE(rig.AnswersCame(static_cast<size_t>(k) + 1));
      const ProgramEnd::Arrival got = rig.end->Arrivals().back();
      EXPECT_EQ(got.line, CellReply(k));
      EXPECT_GE(got.at - asked, kDelay);
      late.push_back(std::chrono::duration_cast<std::chrono::microseconds>(got.at - asked - kDelay));
    }
    const auto soonest = *std::min_element(late.begin(), late.end());
    EXPECT_LT(soonest, 8ms) << "the soonest answer came " << soonest.count() << " us late";
  }
}

// A paced answer reaches the program's end of a pseudo-terminal in several
// blocks, as from a slow serial line: no byte sooner than a pace per byte
// before it after the request, so the answer can only come in one block
// when its reader came that late. A request written while it is on its way
// is taken at once, and its answer comes after it, paced too.
TEST(DevsimTimedAnswers, APacedAnswerComesInBlocksNoSoonerThanItsPace) {
  constexpr auto kPace = 8ms;
  ModuleOnLine rig(Wire::kPty);
  ASSERT_TRUE(rig.end);
  RadioModule::Faults f;
  f.bytePace = kPace;
  rig.module.SetFaults(f);
  const auto asked = rig.Ask(CellRequest(0));
  rig.Ask(CellRequest(1));
  ASSERT_TRUE(rig.AnswersCame(2));
  const std::vector<ProgramEnd::Arrival> lines = rig.end->Arrivals();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, CellReply(0));
  EXPECT_EQ(lines[1].line, CellReply(1));

  const int n = static_cast<int>(CellReply(0).size());
  const std::vector<ProgramEnd::Block> blocks = rig.end->Blocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_TRUE(blocks.size() > 1 || blocks.front().at - asked >= (n - 1) * kPace)
      << "the answer came whole " << Since(asked, blocks.front().at).count() << " ms after its request";
  int got = 0;
  for (const ProgramEnd::Block& b : blocks) {
    got += static_cast<int>(b.bytes);
    SCOPED_TRACE(std::to_string(got) + " bytes");
    // Byte k of the first answer leaves k paces after the request at the
    // soonest, and the second answer's first byte right after the first's
    // last.
    const int last = got - 1;
    EXPECT_GE(b.at - asked, (last < n ? last : last - 1) * kPace);
  }
  EXPECT_EQ(got, 2 * n);
}

// One step of a conversation: a read of cell k sent to an address; once the
// module has taken it, the test waits for this many answers in all, sees
// that no answer more comes for the quiet time given, and sets new faults
// where the step gives them (the counts start again).
struct TimedAsk {
  int cell;
  uint8_t to = 1;
  size_t awaitAnswers = 0;
  milliseconds quiet = 0ms;
  std::optional<RadioModule::Faults> then{};
};

// One answer as it comes, in order: its line, and its time counted from
// the moment the request `from` (an index into the asks) was written.
struct TimedAnswer {
  std::string line;
  size_t from;
  milliseconds atLeast;
};

struct TimedCase {
  const char* what;
  RadioModule::Faults faults;
  std::vector<TimedAsk> asks;
  std::vector<TimedAnswer> answers;
};

RadioModule::Faults TimedFaults(void (*set)(RadioModule::Faults&)) {
  RadioModule::Faults f;
  set(f);
  return f;
}

// With nothing due any more, one more plain request shows that nothing was
// left behind: its answer comes next.
void RunTimedCase(const TimedCase& c) {
  SCOPED_TRACE(c.what);
  ModuleOnLine rig(Wire::kPty);
  ASSERT_TRUE(rig.end);
  rig.module.SetFaults(c.faults);
  std::vector<TimedClock::time_point> asked;
  for (const TimedAsk& a : c.asks) {
    asked.push_back(rig.Ask(CellRequest(a.cell, a.to)));
    ASSERT_TRUE(rig.AnswersCame(a.awaitAnswers));
    if (a.quiet > 0ms) {
      const size_t came = rig.end->Count();
      EXPECT_FALSE(testing::WaitUntil(testing::Within(a.quiet), [&] { return rig.end->Count() > came; }))
          << "an answer came after request " << asked.size() - 1;
    }
    if (a.then) rig.module.SetFaults(*a.then);
  }
  ASSERT_TRUE(rig.AnswersCame(c.answers.size()));
  rig.module.SetFaults({});
  rig.Ask(CellRequest(31));
  ASSERT_TRUE(rig.AnswersCame(c.answers.size() + 1));
  const std::vector<ProgramEnd::Arrival> got = rig.end->Arrivals();
  ASSERT_EQ(got.size(), c.answers.size() + 1);
  EXPECT_EQ(got.back().line, CellReply(31));
  for (size_t i = 0; i < c.answers.size(); ++i) {
    const TimedAnswer& want = c.answers[i];
    SCOPED_TRACE("answer " + std::to_string(i));
    EXPECT_EQ(got[i].line, want.line);
    EXPECT_GE(got[i].at - asked.at(want.from), want.atLeast);
  }
}

// The delay of each answer: at once for the first few, then late; a list
// of its own per answer; the list counts answers, not requests. Bounds from
// below only: how soon an answer with no delay arrives depends on the
// machine's load; that it goes out at once, without waiting for a tick, is
// checked in process (DevsimFaults.EveryDeviceCountsRequestsAndAnswersAlike).
TEST(DevsimTimedAnswers, EachAnswerHasItsDelay) {
  const TimedCase cases[] = {
      {"at once for three answers, late from the fourth on",
       TimedFaults([](RadioModule::Faults& f) {
         f.delays.assign(3, 0ms);
         f.answerDelay = 400ms;
       }),
       {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 5}},
       {{CellReply(0), 0, 0ms},
        {CellReply(1), 1, 0ms},
        {CellReply(2), 2, 0ms},
        {CellReply(3), 3, 400ms},
        {CellReply(4), 4, 400ms}}},
      {"a delay per answer, then answerDelay past the list",
       TimedFaults([](RadioModule::Faults& f) {
         f.delays = {250ms, 0ms, 120ms};
         f.answerDelay = 60ms;
       }),
       {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}},
       {{CellReply(0), 0, 250ms}, {CellReply(1), 1, 0ms}, {CellReply(2), 2, 120ms}, {CellReply(3), 3, 60ms}}},
      {"a silent request adds no answer to the count",
       TimedFaults([](RadioModule::Faults& f) {
         f.silent = 1;
         f.delays = {0ms};
         f.answerDelay = 400ms;
       }),
       {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}},
       {{CellReply(1), 1, 0ms}, {CellReply(2), 2, 400ms}}},
  };
  for (const TimedCase& c : cases) RunTimedCase(c);
}

// An answer held until the next request goes out holdAfterNext after that
// request came, before that request's own answer; a request to another
// address, or one never heard, does not let it go, a silent one does. An
// answer sent twice comes again copyDelay later, and a later answer waits
// behind the copy. The k-th request never heard gets no answer. Bounds
// from below only, as above: that an answer sent twice goes out at once
// the first time is the in-process counting case's.
TEST(DevsimTimedAnswers, HeldTwiceAndUnheardAnswers) {
  const TimedCase cases[] = {
      {"held until the next request, then before its own answer",
       TimedFaults([](RadioModule::Faults& f) { f.holdUntilNext = 1; }),
       {{0, 1, 0, 150ms}, {1, 2, 0, 150ms}, {2}},
       {{CellReply(0), 2, 50ms}, {CellReply(2), 2, 50ms}}},
      {"held for a time of its own after the next request",
       TimedFaults([](RadioModule::Faults& f) {
         f.holdUntilNext = 1;
         f.holdAfterNext = 200ms;
       }),
       {{0}, {1}},
       {{CellReply(0), 1, 200ms}, {CellReply(1), 1, 200ms}}},
      {"held past a silent request",
       TimedFaults([](RadioModule::Faults& f) { f.holdUntilNext = 1; }),
       {{0, 1, 0, 100ms, TimedFaults([](RadioModule::Faults& f) { f.silent = 1; })}, {1}},
       {{CellReply(0), 1, 50ms}}},
      {"held past an unheard request, until one heard",
       TimedFaults([](RadioModule::Faults& f) { f.holdUntilNext = 1; }),
       {{0, 1, 0, 0ms, TimedFaults([](RadioModule::Faults& f) { f.unheard = {0}; })}, {1, 1, 0, 150ms}, {2}},
       {{CellReply(0), 2, 50ms}, {CellReply(2), 2, 50ms}}},
      {"sent twice, and the next answer waits behind the copy",
       TimedFaults([](RadioModule::Faults& f) {
         f.twice = 1;
         f.garbage = "zz";
       }),
       {{0}, {1}},
       {{"zz" + CellReply(0), 0, 0ms}, {"zz" + CellReply(0), 0, 150ms}, {"zz" + CellReply(1), 0, 150ms}}},
      {"a copy after a time of its own, behind a delayed answer",
       TimedFaults([](RadioModule::Faults& f) {
         f.twice = 1;
         f.copyDelay = 60ms;
         f.answerDelay = 100ms;
       }),
       {{0}, {1}},
       {{CellReply(0), 0, 100ms}, {CellReply(0), 0, 160ms}, {CellReply(1), 0, 160ms}}},
      {"the second request never heard",
       TimedFaults([](RadioModule::Faults& f) { f.unheard = {1}; }),
       {{0, 1, 1}, {1}, {2}},
       {{CellReply(0), 0, 0ms}, {CellReply(2), 2, 0ms}}},
      {"requests to another address are not counted",
       TimedFaults([](RadioModule::Faults& f) { f.unheard = {1}; }),
       {{0, 1, 1}, {5, 2}, {1}, {2}},
       {{CellReply(0), 0, 0ms}, {CellReply(2), 3, 0ms}}},
  };
  for (const TimedCase& c : cases) RunTimedCase(c);
}

}  // namespace
}  // namespace zem::devsim
