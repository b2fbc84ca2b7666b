// The simulator's fault layer on every device that answers in frames: what
// each fault puts on the line, written out by hand per device and framing,
// and how long it lasts.

#include "devsim/Faults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/WaitUntil.h"
#include "core/PacketFrame.h"
#include "devsim/ControllerDevice.h"
#include "devsim/RadioModule.h"
#include "devsim/ZolvDevice.h"

namespace zem::devsim {
namespace {

using namespace std::string_literals;

// Every piece the device hands to the line, in order.
class PiecesLine : public Line {
 public:
  void Send(std::string_view bytes) override { pieces.emplace_back(bytes); }
  void HangUp() override {}
  uint32_t ProgramSpeed() const override { return 0; }
  std::vector<std::string> Take() { return std::exchange(pieces, {}); }
  std::vector<std::string> pieces;
};

// A device with one request and its answer in every form a fault gives it.
struct Subject {
  const char* name;
  std::shared_ptr<Device> device;
  std::function<void(const Faults&)> setFaults;
  std::string request;
  std::string answer;    // the true answer
  std::string bad;       // the same with a wrong check byte
  std::string stale;     // for the previous sender id; empty: the framing has none
  std::string foreign;   // from the next device id (address)
  std::string status5;   // with status 5 and no data
};

template <class D>
std::function<void(const Faults&)> Setter(const std::shared_ptr<D>& d) {
  return [d](const Faults& line) {
    typename D::Faults f;
    static_cast<Faults&>(f) = line;
    d->SetFaults(f);
  };
}

std::vector<Subject> Subjects() {
  std::vector<Subject> out;
  // The controller's version request "0A" from sender 5 to device 1.
  for (const bool packet : {true, false}) {
    auto c = std::make_shared<ControllerDevice>(ControllerDevice::Model::k73002, 1);
    if (packet) {
      out.push_back({"controller, packets", c, Setter(c), BuildPacketFrame("\x01\x05\x0A"s),
                     "\x1B\x01\x05\x01\x00\x30\x31\x2E\x30\x35\x61\xB0\x1B\x00"s,
                     "\x1B\x01\x05\x01\x00\x30\x31\x2E\x30\x35\x61\xF0\x1B\x00"s,
                     "\x1B\x01\x04\x01\x00\x30\x31\x2E\x30\x35\x61\xB1\x1B\x00"s,
                     "\x1B\x01\x05\x02\x00\x30\x31\x2E\x30\x35\x61\xB3\x1B\x00"s,
                     "\x1B\x01\x05\x01\x05\xFE\x1B\x00"s});
    } else {
      out.push_back({"controller, ASCII", c, Setter(c), "/01050A!10\r\n", "/05010030312E303561!5B\r\n",
                     "/05010030312E303561!5C\r\n", "/04010030312E303561!5A\r\n", "/05020030312E303561!5C\r\n",
                     "/050105!0B\r\n"});
    }
  }
  // The ZOLV boot loader's mode request "2B" from sender 5.
  auto z = std::make_shared<ZolvDevice>(57600, true);
  out.push_back({"ZOLV boot loader", z, Setter(z), BuildPacketFrame("\x01\x05\x2B"s),
                 "\x1B\x01\x05\x01\x00\xBB\x40\x1B\x00"s, "\x1B\x01\x05\x01\x00\xBB\x00\x1B\x00"s,
                 "\x1B\x01\x04\x01\x00\xBB\x41\x1B\x00"s, "\x1B\x01\x05\x02\x00\xBB\x43\x1B\x00"s,
                 "\x1B\x01\x05\x01\x05\xFE\x1B\x00"s});
  // The radio module's version request "15 01", function 42, address 1:
  // its answers carry no sender id, so no stale copy.
  for (const bool packet : {true, false}) {
    auto r = std::make_shared<RadioModule>(1);
    r->SetVersion("V1");
    if (packet) {
      out.push_back({"radio module, packets", r, Setter(r), BuildPacketFrame("\x01\x42\x15\x01"s),
                     "\x1B\x01\x42\x01\x00\x56\x31\xDB\x1B\x00"s, "\x1B\x01\x42\x01\x00\x56\x31\x81\x1B\x00"s, "",
                     "\x1B\x01\x42\x02\x00\x56\x31\xD8\x1B\x00"s, "\x1B\x01\x42\x01\x05\xB9\x1B\x00"s});
    } else {
      out.push_back({"radio module, ASCII", r, Setter(r), "/01421501!59\r\n", "/4201005631!CA\r\n",
                     "/4201005631!CB\r\n", "", "/4202005631!CB\r\n", "/420105!48\r\n"});
    }
  }
  return out;
}

std::vector<std::string> Bytes(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

TEST(DevsimFaults, WhatEachFaultPutsOnTheLine) {
  const std::string noise = "\x1B\x01zz/\x1B"s;
  struct Case {
    const char* what;
    std::function<void(Faults&)> set;
    // The pieces of the first answer and of the one after it.
    std::function<std::vector<std::string>(const Subject&)> first, second;
  };
  auto whole = [](auto part) { return [part](const Subject& s) { return std::vector<std::string>{part(s)}; }; };
  auto answer = whole([](const Subject& s) { return s.answer; });
  const std::vector<std::string> none;
  const Case cases[] = {
      {"no fault", [](Faults&) {}, answer, answer},
      {"garbage before every answer", [&](Faults& f) { f.garbage = noise; },
       whole([&](const Subject& s) { return noise + s.answer; }),
       whole([&](const Subject& s) { return noise + s.answer; })},
      {"one answer split at every byte", [](Faults& f) { f.splitBytes = 1; },
       [](const Subject& s) { return Bytes(s.answer); }, answer},
      {"garbage and a split: the garbage is split too",
       [&](Faults& f) {
         f.garbage = "ab";
         f.splitBytes = 1;
       },
       [](const Subject& s) { return Bytes("ab" + s.answer); },
       whole([](const Subject& s) { return "ab" + s.answer; })},
      {"a stale copy first", [](Faults& f) { f.staleFirst = 1; },
       whole([](const Subject& s) { return s.stale + s.answer; }), answer},
      {"a copy with a wrong check byte first", [](Faults& f) { f.corruptFirst = 1; },
       whole([](const Subject& s) { return s.bad + s.answer; }), answer},
      {"a foreign copy first", [](Faults& f) { f.foreignFirst = 1; },
       whole([](const Subject& s) { return s.foreign + s.answer; }), answer},
      {"every copy, in order", [](Faults& f) { f.staleFirst = f.corruptFirst = f.foreignFirst = 1; },
       whole([](const Subject& s) { return s.stale + s.bad + s.foreign + s.answer; }), answer},
      {"a wrong check byte only", [](Faults& f) { f.badCheck = 1; }, whole([](const Subject& s) { return s.bad; }),
       answer},
      {"one request unanswered", [](Faults& f) { f.silent = 1; }, [&](const Subject&) { return none; }, answer},
      {"every request unanswered", [](Faults& f) { f.silent = Faults::kAlways; }, [&](const Subject&) { return none; },
       [&](const Subject&) { return none; }},
      {"a split for every answer", [](Faults& f) { f.splitBytes = Faults::kAlways; },
       [](const Subject& s) { return Bytes(s.answer); }, [](const Subject& s) { return Bytes(s.answer); }},
      {"a status of its own, without the data", [](Faults& f) { f.status = 5; },
       whole([](const Subject& s) { return s.status5; }), whole([](const Subject& s) { return s.status5; })},
      {"a status 0 keeps the data", [](Faults& f) { f.status = 0; }, answer, answer},
  };
  for (const Case& c : cases) {
    for (const Subject& s : Subjects()) {
      SCOPED_TRACE(std::string(c.what) + " / " + s.name);
      Faults f;
      c.set(f);
      s.setFaults(f);
      PiecesLine line;
      s.device->Receive(s.request, line);
      EXPECT_EQ(line.Take(), c.first(s));
      s.device->Receive(s.request, line);
      EXPECT_EQ(line.Take(), c.second(s));
    }
  }
}

// A slow device: every answer is held for the delay after its request
// came, goes out with the device's tick once due, and answers keep their
// order.
TEST(DevsimFaults, ADelayedAnswerGoesOutWithTheTickOnceDue) {
  using namespace std::chrono;
  constexpr auto kDelay = milliseconds(150);
  for (const Subject& s : Subjects()) {
    SCOPED_TRACE(s.name);
    Faults f;
    f.answerDelay = kDelay;
    s.setFaults(f);
    PiecesLine line;
    const auto heard = steady_clock::now();
    s.device->Receive(s.request, line);
    s.device->Receive(s.request, line);
    // The transport is told when to tick for the first one.
    const std::optional<steady_clock::time_point> due = s.device->NextDue();
    ASSERT_TRUE(due);
    EXPECT_GE(*due, heard + kDelay);
    EXPECT_LE(*due, steady_clock::now() + kDelay);
    s.device->Tick(line);
    if (steady_clock::now() - heard < kDelay) {
      EXPECT_TRUE(line.pieces.empty());
    }
    ASSERT_TRUE(testing::WaitUntil([&] {
      s.device->Tick(line);
      return line.pieces.size() >= 2;
    }));
    EXPECT_GE(steady_clock::now() - heard, kDelay);
    EXPECT_EQ(line.Take(), (std::vector<std::string>{s.answer, s.answer}));
    EXPECT_FALSE(s.device->NextDue());
  }
}

// Every device counts requests and answers alike: a request never heard,
// a delay per answer (a silent request is no answer), an answer held until
// the next request, an answer sent twice. What goes out right after each
// request and whether something held is then due at a time, and what the
// ticks send after the last request.
TEST(DevsimFaults, EveryDeviceCountsRequestsAndAnswersAlike) {
  using namespace std::chrono;
  struct After {
    size_t answers;
    bool due;
  };
  struct Case {
    const char* what;
    std::function<void(Faults&)> set;
    std::vector<After> requests;
    size_t later;  // answers the ticks send after the last request
  };
  const Case cases[] = {
      {"the second request never heard", [](Faults& f) { f.unheard = {1}; }, {{1, false}, {0, false}, {1, false}}, 0},
      {"a request never heard does not count silence down",
       [](Faults& f) {
         f.unheard = {0};
         f.silent = 1;
       },
       {{0, false}, {0, false}, {1, false}},
       0},
      {"the delay list counts answers, not requests",
       [](Faults& f) {
         f.silent = 1;
         f.delays = {0ms};
         f.answerDelay = hours(1);
       },
       {{0, false}, {1, false}, {0, true}},
       0},
      {"held until the next request, then first", [](Faults& f) { f.holdUntilNext = 1; }, {{0, false}, {0, true}}, 2},
      {"held past a request never heard",
       [](Faults& f) {
         f.holdUntilNext = 1;
         f.unheard = {1};
       },
       {{0, false}, {0, false}, {0, true}},
       2},
      {"sent twice, the next answer behind the copy", [](Faults& f) { f.twice = 1; }, {{1, true}, {0, true}}, 2},
  };
  for (const Case& c : cases) {
    for (const Subject& s : Subjects()) {
      SCOPED_TRACE(std::string(c.what) + " / " + s.name);
      Faults f;
      c.set(f);
      s.setFaults(f);
      PiecesLine line;
      for (size_t i = 0; i < c.requests.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        s.device->Receive(s.request, line);
        EXPECT_EQ(line.Take(), std::vector<std::string>(c.requests[i].answers, s.answer));
        EXPECT_EQ(s.device->NextDue().has_value(), c.requests[i].due);
      }
      if (c.later == 0) continue;
      ASSERT_TRUE(testing::WaitUntil([&] {
        s.device->Tick(line);
        return line.pieces.size() >= c.later;
      }));
      EXPECT_EQ(line.Take(), std::vector<std::string>(c.later, s.answer));
    }
  }
}

// Every piece the device hands to the line, with the time it did.
class PacedLine : public Line {
 public:
  void Send(std::string_view bytes) override {
    pieces.emplace_back(bytes);
    at.push_back(std::chrono::steady_clock::now());
  }
  void HangUp() override {}
  uint32_t ProgramSpeed() const override { return 0; }
  std::vector<std::string> pieces;
  std::vector<std::chrono::steady_clock::time_point> at;
};

// A paced answer goes out a byte at a time, each no sooner than a pace
// after the one before, and the device is not busy meanwhile: a request
// that comes while it sends is taken at once, and its answer waits behind
// the paced one and behind that one's second copy.
TEST(DevsimFaults, APacedAnswerGoesAByteAPaceAndKeepsItsPlace) {
  using namespace std::chrono;
  constexpr auto kPace = 1ms;
  constexpr auto kCopyDelay = 5ms;
  for (const Subject& s : Subjects()) {
    SCOPED_TRACE(s.name);
    Faults f;
    f.bytePace = kPace;
    f.twice = 1;
    f.copyDelay = kCopyDelay;
    s.setFaults(f);
    PacedLine line;
    const auto heard = steady_clock::now();
    s.device->Receive(s.request, line);
    EXPECT_EQ(line.pieces, std::vector<std::string>{s.answer.substr(0, 1)});
    const std::optional<steady_clock::time_point> due = s.device->NextDue();
    ASSERT_TRUE(due);
    EXPECT_GE(*due, heard + kPace);
    s.device->Receive(s.request, line);
    EXPECT_EQ(line.pieces.size(), 1u) << "the second answer overtook the first";
    const size_t n = s.answer.size();
    ASSERT_TRUE(testing::WaitUntil([&] {
      s.device->Tick(line);
      return line.pieces.size() >= 3 * n;
    }));
    std::vector<std::string> want;
    for (int k = 0; k < 3; ++k)
      for (std::string& b : Bytes(s.answer)) want.push_back(std::move(b));
    EXPECT_EQ(line.pieces, want);
    for (size_t i = 1; i < line.at.size(); ++i) {
      SCOPED_TRACE("byte " + std::to_string(i));
      // The second answer's first byte may follow the copy's last at once.
      if (i == 2 * n) continue;
      EXPECT_GE(line.at[i] - line.at[i - 1], i == n ? kCopyDelay : kPace);
    }
    EXPECT_FALSE(s.device->NextDue());
  }
}

// A request met with silence, or never heard, is listed but not done: the
// device is as if it never came, and the next one is done.
TEST(DevsimFaults, ASilentRequestIsNotDone) {
  for (const bool unheard : {false, true}) {
    SCOPED_TRACE(unheard ? "never heard" : "silent");
    PiecesLine line;
    Faults lost;
    if (unheard) lost.unheard = {0};
    else lost.silent = 1;

    ControllerDevice controller(ControllerDevice::Model::k73002, 1);
    ControllerDevice::Faults cf;
    static_cast<Faults&>(cf) = lost;
    controller.SetFaults(cf);
    const std::string setClock = BuildPacketFrame("\x01\x05\x02\x10\x20\x08\x15\x07\x25"s);
    controller.Receive(setClock, line);
    EXPECT_TRUE(line.Take().empty());
    EXPECT_EQ(controller.Requests().size(), 1u);
    EXPECT_EQ(controller.Clock(), (std::vector<int>{0, 0, 12, 1, 1, 24}));
    controller.Receive(setClock, line);
    EXPECT_EQ(line.Take().size(), 1u);
    EXPECT_EQ(controller.Clock(), (std::vector<int>{10, 20, 8, 15, 7, 25}));

    RadioModule radio(1);
    RadioModule::Faults rf;
    static_cast<Faults&>(rf) = lost;
    radio.SetFaults(rf);
    const std::string restart = BuildPacketFrame("\x01\x42\xE3"s);  // never answered
    radio.Receive(restart, line);
    EXPECT_EQ(radio.Restarts(), 0);
    EXPECT_EQ(radio.Requests().size(), 1u);
    radio.Receive(restart, line);
    EXPECT_EQ(radio.Restarts(), 1);
    EXPECT_TRUE(line.Take().empty());
  }
}

// The boot loader's switch to high speed ("EA") happens after its answer,
// and only when the answer is its own.
TEST(DevsimFaults, TheLoaderSwitchesSpeedOnlyOnItsOwnAnswer) {
  struct Case {
    const char* what;
    std::function<void(ZolvDevice::Faults&)> set;
    size_t pieces;
    uint32_t speedAfter;
  };
  const Case cases[] = {
      {"no fault", [](ZolvDevice::Faults&) {}, 1, ZolvDevice::kHighSpeed},
      {"split and garbage", [](ZolvDevice::Faults& f) { f.splitBytes = 1; f.garbage = "x"; }, 9,
       ZolvDevice::kHighSpeed},
      {"a wrong check byte", [](ZolvDevice::Faults& f) { f.badCheck = 1; }, 1, ZolvDevice::kHighSpeed},
      {"silence", [](ZolvDevice::Faults& f) { f.silent = 1; }, 0, 9600},
      {"a status for every answer", [](ZolvDevice::Faults& f) { f.status = 3; }, 1, 9600},
      {"a status for the command", [](ZolvDevice::Faults& f) { f.commandStatus[0xEA] = 0; }, 1, 9600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZolvDevice zolv(9600, true);
    ZolvDevice::Faults f;
    c.set(f);
    zolv.SetFaults(f);
    PiecesLine line;
    zolv.Receive(BuildPacketFrame("\x01\x05\xEA"s), line);
    EXPECT_EQ(line.Take().size(), c.pieces);
    EXPECT_EQ(zolv.DeviceSpeed(), c.speedAfter);
  }
}

}  // namespace
}  // namespace zem::devsim
