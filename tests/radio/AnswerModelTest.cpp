// The rules by which the radio module's answers are paired with its
// requests, checked together over the whole model the README states: every
// request the module's operations send (the service mode, the size read and
// write, reads of the counts the planner asks, writes, the version read),
// in sequences of operations, where one frame (or two, or the first few)
// gets its answer on time, late within its bound or beyond it (at several
// points), held until the next request, split across two reads, seen late
// by a loaded machine's receive thread, or never, with copies of it, in
// order, back to back or later, or a module's error in its place, copied
// too.
//
// The engine and the ledger run as they do in the programs, on a line whose
// clock moves only as far as their waits take it: the line hands over what
// the module sent when its time comes, inside the engine's own wait, so a
// run of many timed exchanges takes a moment, on one thread, and every
// decision (the first frame's wait, passing over an answer, settling what
// was owed, the passes of a trusted read) is the engine's own.
//
// For every combination:
// 1. no operation reports success with other bytes than the module's own;
// 2. the operations after the one that met the fault, on a line that then
//    answers cleanly, succeed;
// 3. every operation ends within a bound of its own time-outs;
// 4. on a clean line, an operation sends the frames it plans and waits for
//    nothing but their answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/LineClock.h"
#include "core/PacketFrame.h"
#include "core/Port.h"
#include "devsim/RadioModule.h"
#include "radio/rm_net_impl.h"

namespace zem {
namespace {
// Names of their own: the test sources of a folder may share a unit.
namespace answer_model {

using devsim::RadioModule;
using std::chrono::milliseconds;

constexpr int kT = 400;  // the time-out, ms (virtual: it costs nothing)

// When a frame's answer comes, after its frame left: on time; late within
// its bound (two time-outs) at three points; beyond it at four; held by the
// module until the next request comes (and sent just after it); or never.
enum class When {
  kOnTime,
  kLate11,
  kLate15,
  kLate19,
  kBeyond21,
  kBeyond25,
  kBeyond3,
  kWayBeyond,
  kHeld,
  kNever
};
// Copies of it: their number and whether they come with it (in the same
// block) or later.
struct Fate {
  bool error = false;  // a module's error in the answer's place
  When when = When::kOnTime;
  int copies = 0;
  bool copiesLater = false;
  // Later copies come 0.4 time-out apart, or 0.8 apart: the second then
  // comes past one time-out after the answer, within one after the first.
  bool copiesFarApart = false;
  // The answer comes in two pieces, the first a fifth of a time-out before
  // its time and the rest a fifth after: an answer late by just over a
  // time-out begins in the attempt that timed out and ends in the retry's.
  bool split = false;
  // The receive thread of a loaded machine sees the bytes from the answer
  // on one time-out late, all that came meanwhile in one block.
  bool seenLate = false;
  // One copy of the answer comes just after the next frame's answer: out
  // of order by one answer, which the margin before a read frame is for.
  bool copyAfterNext = false;
};

std::string Describe(const Fate& f) {
  static const char* const kWhen[] = {"on time",
                                      "late, 1.1 time-outs",
                                      "late, 1.5 time-outs",
                                      "late, 1.9 time-outs",
                                      "beyond its bound, 2.1 time-outs",
                                      "beyond its bound, 2.5 time-outs",
                                      "beyond its bound, 3 time-outs",
                                      "way beyond its bound, 4 time-outs",
                                      "held until the next request",
                                      "never"};
  std::string s = std::string(f.error ? "an error " : "its answer ") + kWhen[static_cast<int>(f.when)];
  if (f.split) s += ", split";
  if (f.copyAfterNext) s += ", a copy after the next frame's answer";
  if (f.seenLate) s += ", seen a time-out late";
  if (f.copies)
    s += ", " + std::to_string(f.copies) +
         (!f.copiesLater ? " copies with it" : f.copiesFarApart ? " copies far apart" : " copies later");
  return s;
}

milliseconds DelayOf(When w) {
  switch (w) {
    case When::kOnTime: return milliseconds(kT / 4);
    case When::kLate11: return milliseconds(kT * 11 / 10);
    case When::kLate15: return milliseconds(kT * 3 / 2);
    case When::kLate19: return milliseconds(kT * 19 / 10);
    case When::kBeyond21: return milliseconds(kT * 21 / 10);
    case When::kBeyond25: return milliseconds(kT * 5 / 2);
    case When::kBeyond3: return milliseconds(kT * 3);
    case When::kWayBeyond: return milliseconds(kT * 4);
    case When::kHeld:
    case When::kNever: break;
  }
  return milliseconds(0);
}

// Every fate a frame can meet.
std::vector<Fate> AllFates() {
  std::vector<Fate> fates;
  for (bool error : {false, true}) {
    for (When w : {When::kOnTime, When::kLate11, When::kLate15, When::kLate19, When::kBeyond21, When::kBeyond25,
                   When::kBeyond3, When::kWayBeyond}) {
      fates.push_back({error, w, 0, false});
      for (int copies : {1, 2})
        for (bool later : {false, true}) fates.push_back({error, w, copies, later});
      fates.push_back({error, w, 2, true, true});
    }
    fates.push_back({error, When::kHeld, 0, false});
    fates.push_back({error, When::kHeld, 1, true});
  }
  for (When w : {When::kOnTime, When::kLate11, When::kLate15, When::kBeyond21})
    for (int copies : {0, 1}) {
      fates.push_back({false, w, copies, copies > 0, false, true});
      fates.push_back({false, w, copies, copies > 0, false, false, true});
    }
  for (When w : {When::kOnTime, When::kLate11}) {
    Fate f{false, w};
    f.copyAfterNext = true;
    fates.push_back(f);
  }
  fates.push_back({false, When::kNever, 0, false});
  return fates;
}

// The memory, address and count of each read frame among AFrames (packet
// framing: device, function, then the request: 40, memory, operation,
// address in four bytes, count); none for any other frame.
struct ReadFrame {
  int memory = -1;
  long address = 0;
  int count = 0;
};
std::vector<ReadFrame> ReadFrames(const std::vector<std::string>& AFrames) {
  std::vector<ReadFrame> reads;
  for (const std::string& f : AFrames) {
    std::string d;
    ReadFrame r;
    if (UnstuffPacket(f, d) && d.size() >= 11 && static_cast<uint8_t>(d[2]) == 0x40 &&
        static_cast<uint8_t>(d[4]) == rmOpRead) {
      r.memory = static_cast<uint8_t>(d[3]);
      for (size_t i = 0; i < 4; ++i) r.address = r.address * 256 + static_cast<uint8_t>(d[8 - i]);
      r.count = static_cast<uint8_t>(d[9]);
    }
    reads.push_back(r);
  }
  return reads;
}

// The line between the engine and a simulated module, with a clock of its
// own: what the module sends is held until its time, and handed to the port
// while the engine waits.
class ModelLine : public TCustomPort, public devsim::Line, public TLineClock {
 public:
  // The modules on the line (each answers its own address).
  explicit ModelLine(std::vector<RadioModule*> AModules) : modules_(std::move(AModules)) { SetLineClock(*this); }

  // The fate of the frames from the sent-frame number on; the rest clean.
  std::function<Fate(int)> fateOf = [](int) { return Fate{}; };
  // A module that refuses every EEPROM read, with this result byte (0: it
  // reads them). Its refusal is its own answer, not a fault of the line.
  uint8_t eepromReadRefusal = 0;

  int FramesSent() const { return sent_; }
  // The frames sent from AFrom on, as they went out.
  std::vector<std::string> FramesFrom(int AFrom) const {
    return {sentFrames_.begin() + AFrom, sentFrames_.end()};
  }
  // When frame AFrame left.
  time_point SentAt(int AFrame) const { return sentTimes_.at(static_cast<size_t>(AFrame)); }
  // When the last of what a faulty frame brought came (or, brought
  // nothing, when it left): from then on the line answers cleanly.
  time_point FaultsOverAt() const { return faultsOver_; }

  // The line closes (as a port closes it) when its clock reaches AAt.
  void CloseAt(time_point AAt) { closeAt_ = AAt; }

  // Port.
  void SetActive(bool) override {}
  bool GetActive() const override { return active_; }
  void Flush() override {}
  void Send(const std::string& AData) override {
    if (!active_) throw std::runtime_error("the line is closed");
    TCustomPort::Send(AData);
    sentFrames_.push_back(AData);
    // What the module held back it sends once the next request comes, just
    // before that one's answer.
    if (!held_.empty()) {
      for (Block& b : held_) Deliver(now_ + b.at.time_since_epoch(), std::move(b.bytes), b.seenLate);
      held_.clear();
    }
    // A copy due after the answer of the frame before this one, which
    // brought none: it comes now.
    if (afterNext_ && afterNextArmed_) {
      Deliver(now_, std::move(*afterNext_));
      faultsOver_ = std::max(faultsOver_, last_);
      afterNext_.reset();
    }
    if (afterNext_) afterNextArmed_ = true;
    current_ = fateOf(sent_++);
    faulty_ = current_.error || current_.when != When::kOnTime || current_.copies > 0 || current_.split ||
              current_.seenLate || current_.copyAfterNext;
    sentAt_ = now_;
    sentTimes_.push_back(now_);
    if (faulty_) faultsOver_ = std::max(faultsOver_, now_);
    if (current_.when == When::kNever) return;  // never heard
    RadioModule::Faults f;
    if (current_.error) f.status = 2;
    else if (eepromReadRefusal && ReadFrames({AData}).front().memory == rmMemPureEEPROM)
      f.status = eepromReadRefusal;
    for (RadioModule* m : modules_) {
      m->SetFaults(f);
      m->Receive(AData, *this);
      m->SetFaults({});
    }
  }

  // Line: the module's answer to the frame that just left.
  void Send(std::string_view ABytes) override {
    // Answers keep their order: nothing comes before what an earlier
    // frame brings.
    std::string block(ABytes);
    int copies = current_.copies;
    if (!current_.copiesLater)
      for (; copies > 0; --copies) block += std::string(ABytes);
    const milliseconds apart(current_.copiesFarApart ? kT * 4 / 5 : kT * 2 / 5);
    const bool seenLate = current_.seenLate;
    if (current_.when == When::kHeld) {
      // Held: its time counts from the next request on (a fifth of a
      // time-out after it).
      const time_point after{milliseconds(kT / 5)};
      held_.push_back({after, block, seenLate, false});
      for (int i = 1; i <= copies; ++i) held_.push_back({after + i * apart, std::string(ABytes), false, false});
      return;
    }
    const time_point at = sentAt_ + DelayOf(current_.when);
    if (current_.split) {
      const size_t half = block.size() / 2;
      Deliver(at - milliseconds(kT / 5), block.substr(0, half), seenLate);
      Deliver(at + milliseconds(kT / 5), block.substr(half));
    } else {
      Deliver(at, block, seenLate);
    }
    for (int i = 1; i <= copies; ++i) Deliver(at + i * apart, std::string(ABytes));
    // The earlier frame's copy, just after this answer.
    if (afterNext_ && afterNextArmed_) {
      Deliver(last_ + milliseconds(kT / 10), std::move(*afterNext_));
      faultsOver_ = std::max(faultsOver_, last_);
      afterNext_.reset();
    }
    if (current_.copyAfterNext) {
      afterNext_ = std::string(ABytes);
      afterNextArmed_ = false;
    }
  }
  void HangUp() override {}
  uint32_t ProgramSpeed() const override { return 0; }

  // Clock.
  time_point Now() override { return now_; }
  int WaitAny(std::initializer_list<const TEvent*> AEvents, milliseconds ATimeout) override {
    const time_point until = now_ + ATimeout;
    for (;;) {
      if (active_ && closeAt_ && *closeAt_ <= until && (queue_.empty() || queue_.front().at > *closeAt_)) {
        now_ = std::max(now_, *closeAt_);
        active_ = false;
        LineClosed();
      }
      int i = 0;
      for (const TEvent* e : AEvents) {
        if (e && e->IsSet()) return i;
        ++i;
      }
      if (queue_.empty() || queue_.front().at > until) {
        now_ = std::max(now_, until);
        return -1;
      }
      Block b = std::move(queue_.front());
      queue_.pop_front();
      // Seen late: the receive thread reads it, and everything that came
      // meanwhile, a time-out later, in one block.
      if (b.seenLate) {
        if (!b.shifted) b.at += milliseconds(kT);
        b.shifted = true;
        if (b.at > until) {
          queue_.push_front(std::move(b));
          now_ = std::max(now_, until);
          return -1;
        }
        while (!queue_.empty() && queue_.front().at <= b.at) {
          b.bytes += queue_.front().bytes;
          queue_.pop_front();
        }
      }
      now_ = std::max(now_, b.at);
      DoReceive(b.bytes);
    }
  }
  // Lets the module's last answers come, as time goes on between
  // operations.
  void Idle(milliseconds AFor) { (void)WaitAny({}, AFor); }

 private:
  struct Block {
    time_point at;
    std::string bytes;
    bool seenLate = false;
    bool shifted = false;  // seen late: at is when it is seen
  };
  void Deliver(time_point AAt, std::string ABytes, bool ASeenLate = false) {
    last_ = std::max(last_, AAt);
    if (faulty_) faultsOver_ = std::max(faultsOver_, last_ + (ASeenLate ? milliseconds(kT) : milliseconds(0)));
    queue_.push_back({last_, std::move(ABytes), ASeenLate});
  }

  std::vector<RadioModule*> modules_;
  const time_point start_ = Clock::now();
  time_point now_ = start_;
  time_point sentAt_ = start_;
  time_point last_ = start_;
  Fate current_;
  bool faulty_ = false;
  time_point faultsOver_ = start_;
  std::vector<time_point> sentTimes_;
  std::vector<std::string> sentFrames_;
  int sent_ = 0;
  std::deque<Block> queue_;
  // Held until the next request: their times count from it.
  std::vector<Block> held_;
  // A copy to come after the next frame's answer (armed once that frame
  // has left).
  std::optional<std::string> afterNext_;
  bool afterNextArmed_ = false;
  bool active_ = true;
  std::optional<time_point> closeAt_;
};

// The module's memory, distinct wherever a read may look, and a version
// text that equals 11 of its EEPROM bytes (two answers truly alike).
std::string ModuleBytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 37 + seed * 11 + 1);
  return s;
}
const std::string kVersion = "RM6150 v1.0";
constexpr uint16_t kVersionAt = 500;
// As many bytes as the version text, of other content.
constexpr uint16_t kOtherAt = 600;

// Reads of a few bytes, as many as a short version text has, of other
// content.
constexpr uint16_t kFewAt = 700;

// The module's answer to every EEPROM read, where it refuses them:
// "Доступ запрещен".
constexpr uint8_t kRefusal = 80;

// The module and the device of a run, where a part of the check sets them
// otherwise: the device's address (Telmont's window asks any module, 255),
// the module's version text (1 to 3 bytes: the lengths of the few-byte
// reads and of the size), its image's size (beyond one frame's 32 bytes:
// the read frames' counts then go round) and whether it refuses every
// EEPROM read.
struct Variant {
  uint8_t deviceId = 1;
  std::string version = kVersion;
  size_t imageSize = 20;
  bool refusesEEPROMReads = false;
};

std::string Describe(const Variant& v) {
  std::string s;
  if (v.deviceId != 1) s += "device address " + std::to_string(v.deviceId) + "; ";
  if (v.version != kVersion) s += "version text of " + std::to_string(v.version.size()) + " byte(s); ";
  if (v.imageSize != 20) s += "image of " + std::to_string(v.imageSize) + " bytes; ";
  if (v.refusesEEPROMReads) s += "a module that refuses every EEPROM read; ";
  return s;
}

struct ModelRig {
  explicit ModelRig(int AAttempts, const Variant& AVariant = {}) : variant(AVariant), module(1), line({&module}) {
    module.SetConfigImage(ModuleBytes(variant.imageSize, 1));
    module.WriteEEPROM(0, ModuleBytes(1024, 2));
    module.WriteEEPROM(kVersionAt, kVersion);
    module.SetVersion(variant.version);
    if (variant.refusesEEPROMReads) line.eepromReadRefusal = kRefusal;
    rm.SetPort(&line);
    rm.SetDeviceId(variant.deviceId);
    rm.PacketMode = 1;
    rm.SetTransactions(static_cast<uint8_t>(AAttempts));
    rm.SetTimeOutMs(kT);
  }
  ~ModelRig() { rm.SetPort(nullptr); }
  // The image write's size: another than the module holds, so that an old
  // size shows.
  size_t OtherImageSize() const {
    return module.ConfigImage().size() == variant.imageSize ? variant.imageSize + 4 : variant.imageSize;
  }
  const Variant variant;
  // What the operation tells, where it is not the device's last result.
  std::optional<TResultCode> told;
  RadioModule module;
  ModelLine line;
  TRM6150 rm;
};

// An operation of Telmont's: runs on the rig and, when it reports success,
// checks that what it read or wrote is the module's own ("" when it is).
struct Operation {
  const char* name;
  // The frames it sends on a clean line, each once but the version read's
  // two version frames (with a short read between them); a read frame
  // split in two where its count is in use adds one.
  int planned;
  std::function<bool(ModelRig&, std::string&)> run;
  // It reads EEPROM bytes (a write's read-back too): a module that refuses
  // those reads fails it with its refusal.
  bool readsEEPROM = false;
  // Of its frames, those that ask for no answer (the restart).
  int unanswered = 0;
};

std::string Hex(const std::string& s) {
  std::ostringstream o;
  for (unsigned char c : s) o << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
  return o.str();
}

std::string Compare(const std::string& AGot, const std::string& AOwn) {
  return AGot == AOwn ? std::string() : "reported success with " + Hex(AGot) + " instead of " + Hex(AOwn);
}

// An EEPROM read of ACount bytes at AAt, which must give the module's own.
Operation EEPROMRead(const char* AName, int APlanned, uint16_t AAt, uint16_t ACount) {
  return {AName, APlanned,
          [=](ModelRig& r, std::string& wrong) {
            std::string got;
            const bool ok = r.rm.ReadEEPROM(AAt, ACount, got);
            if (ok) wrong = Compare(got, r.module.ReadEEPROM(AAt, ACount));
            return ok;
          },
          true};
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"service mode", 1, [](ModelRig& r, std::string&) { return r.rm.EnterServiceMode(); }},
      {"version", 3, [](ModelRig& r, std::string& wrong) {
         TRMVersion v;
         const bool ok = r.rm.ReadVersion(v);
         if (ok) wrong = Compare(v.Text, r.variant.version);
         return ok;
       }},
      {"image read", 2, [](ModelRig& r, std::string& wrong) {
         std::string image;
         const bool ok = r.rm.ReadConfigurationImage(image);
         if (ok) wrong = Compare(image, r.module.ConfigImage());
         return ok;
       }},
      {"image write", 6, [](ModelRig& r, std::string& wrong) {
         const std::string image = ModuleBytes(r.OtherImageSize(), 3);
         const bool ok = r.rm.WriteConfigurationImage(image, static_cast<uint16_t>(image.size()));
         if (ok) wrong = Compare(r.module.ConfigImage(), image);
         return ok;
       }},
      EEPROMRead("read of 40", 2, 0, 40),
      EEPROMRead("read of 1", 1, kRMRestartsPerDayAddress, 1),
      EEPROMRead("read of the version's bytes", 1, kVersionAt, static_cast<uint16_t>(kVersion.size())),
      EEPROMRead("read of as many other bytes", 1, kOtherAt, static_cast<uint16_t>(kVersion.size())),
      {"write of 20", 3, [](ModelRig& r, std::string& wrong) {
         // Other bytes than the module holds there.
         const std::string bytes = ModuleBytes(20, r.module.ReadEEPROM(200, 20) == ModuleBytes(20, 5) ? 6 : 5);
         const bool ok = r.rm.WriteEEPROM(200, 20, bytes);
         if (ok) wrong = Compare(r.module.ReadEEPROM(200, 20), bytes);
         return ok;
       }, true},
      // The parts of the check below that name them (the operations above
      // are every part's).
      // Telmont's write: the image (with the service mode before it and its
      // read-back), then, once it is written, the restarts-per-day byte
      // read back, and the restart, which goes out whether or not the byte
      // was written and asks for no answer.
      {"Telmont's write", 9, [](ModelRig& r, std::string& wrong) {
         const std::string image = ModuleBytes(r.OtherImageSize(), 3);
         if (!r.rm.WriteConfigurationImage(image, static_cast<uint16_t>(image.size()))) return false;
         wrong = Compare(r.module.ConfigImage(), image);
         const std::string byte(1, r.module.ReadEEPROM(kRMRestartsPerDayAddress, 1) == "\x05" ? '\x06' : '\x05');
         const bool written = r.rm.WriteEEPROM(kRMRestartsPerDayAddress, 1, byte);
         if (written && wrong.empty()) wrong = Compare(r.module.ReadEEPROM(kRMRestartsPerDayAddress, 1), byte);
         // What the byte's write told, which the restart's success does not
         // undo.
         if (!written) r.told = r.rm.LastResult();
         r.rm.Restart();
         return written && r.rm.LastResult().Code == rcOK.Code;
       }, true, 1},
      EEPROMRead("read of 2", 1, kFewAt, 2),
      EEPROMRead("read of 3", 1, kFewAt, 3),
  };
  return ops;
}

// The fate of each frame, by the count of frames sent.
using FateOf = std::function<Fate(int)>;

// The frames from AFirst on, AFaulty of them, meet AFate; the rest are clean.
FateOf FramesMeet(int AFirst, int AFaulty, const Fate& AFate) {
  return [=](int AFrame) { return AFrame >= AFirst && AFrame < AFirst + AFaulty ? AFate : Fate{}; };
}

std::string DescribeFrames(int AFirst, int AFaulty, const Fate& AFate) {
  return "frames " + std::to_string(AFirst) + ".." + std::to_string(AFirst + AFaulty - 1) + ": " + Describe(AFate);
}

// One run: the operations in turn, APause of idle line between them, each
// frame meeting its fate.
struct Outcome {
  std::vector<bool> ok;
  std::vector<int> frames;          // sent by each operation
  std::vector<int> distinct;        // of them, different
  std::vector<long long> ms;        // each operation's time
  std::vector<std::string> texts;   // each operation's result
  std::vector<int> codes;           // and its code
  std::vector<std::vector<std::string>> sent;  // each operation's frames, as they left
  std::vector<bool> clean;          // its first frame left once the line answered cleanly
  // It began a bound and a quiet time-out after the last frame before it,
  // and a time-out after the last of what a faulty frame brought: whatever
  // was lost is marked and the line has been quiet since.
  std::vector<bool> settled;
  std::vector<bool> inStepAfter;    // the line in step after each operation
  bool inStep = true;               // the line in step at the end
  std::string wrong;                // the first success with other bytes
};

Outcome RunOps(const std::vector<int>& AOps, int AAttempts, const FateOf& AFateOf, milliseconds APause = {},
               const Variant& AVariant = {}) {
  ModelRig rig(AAttempts, AVariant);
  rig.line.fateOf = AFateOf;
  Outcome o;
  for (size_t i = 0; i < AOps.size(); ++i) {
    if (i > 0) rig.line.Idle(APause);
    const int before = rig.line.FramesSent();
    const auto t0 = rig.line.Now();
    std::string wrong;
    rig.told.reset();
    const bool ok = Operations()[AOps[i]].run(rig, wrong);
    const TResultCode result = rig.told ? *rig.told : rig.rm.LastResult();
    o.ok.push_back(ok);
    o.frames.push_back(rig.line.FramesSent() - before);
    std::vector<std::string> sent = rig.line.FramesFrom(before);
    o.sent.push_back(sent);
    std::sort(sent.begin(), sent.end());
    o.distinct.push_back(static_cast<int>(std::unique(sent.begin(), sent.end()) - sent.begin()));
    o.ms.push_back(std::chrono::duration_cast<milliseconds>(rig.line.Now() - t0).count());
    o.texts.push_back(result.Text);
    o.codes.push_back(result.Code);
    o.clean.push_back(rig.line.FramesSent() > before && rig.line.SentAt(before) > rig.line.FaultsOverAt());
    o.settled.push_back(before > 0 && t0 >= rig.line.SentAt(before - 1) + milliseconds(3 * kT) &&
                        t0 >= rig.line.FaultsOverAt() + milliseconds(kT));
    o.inStepAfter.push_back(!rig.line.Ledger().OutOfStep());
    if (!wrong.empty() && o.wrong.empty()) o.wrong = std::string(Operations()[AOps[i]].name) + ": " + wrong;
  }
  o.inStep = !rig.line.Ledger().OutOfStep();
  return o;
}

Outcome RunOnce(const std::vector<int>& AOps, int AAttempts, int AFirstFaulty, int AFaulty, const Fate& AFate,
                const Variant& AVariant = {}) {
  return RunOps(AOps, AAttempts, FramesMeet(AFirstFaulty, AFaulty, AFate), {}, AVariant);
}

std::string Story(const std::vector<int>& AOps, int AAttempts, const std::string& AFaults, const Outcome& AOutcome,
                  milliseconds APause = {}, const Variant& AVariant = {}) {
  std::ostringstream s;
  s << Describe(AVariant) << AAttempts << " attempt(s); " << AFaults;
  if (APause.count()) s << "; " << APause.count() << " ms between operations";
  s << "\n";
  for (size_t i = 0; i < AOps.size(); ++i)
    s << "  " << Operations()[AOps[i]].name << ": " << (AOutcome.ok[i] ? "OK" : AOutcome.texts[i]) << ", "
      << AOutcome.frames[i] << " frame(s), " << AOutcome.ms[i] << " ms\n";
  return s.str();
}

// The frames operation AOp sends on a clean line (Operation::planned), with
// AVariant's image: its reads ask 32 bytes a frame and its writes 16, and
// the counts' going round costs the image sizes used here no frame.
int Planned(int AOp, const Variant& AVariant) {
  const Operation& op = Operations()[static_cast<size_t>(AOp)];
  const std::string name = op.name;
  if (name != "image read" && name != "image write" && name != "Telmont's write") return op.planned;
  // The size both of them stand for: the one held, and the other written.
  const int reads = static_cast<int>((AVariant.imageSize + 31) / 32);
  const int writes = static_cast<int>((AVariant.imageSize + 15) / 16);
  if (name == "image read") return 1 + reads;
  const int imageWrite = 2 + writes + 1 + reads;  // service mode, size, data; size and data read back
  return name == "image write" ? imageWrite : imageWrite + 3;  // the byte, its read-back, the restart
}

// The operation named AName.
int Op(const char* AName) {
  const auto& ops = Operations();
  for (size_t i = 0; i < ops.size(); ++i)
    if (std::string(ops[i].name) == AName) return static_cast<int>(i);
  throw std::logic_error(std::string("no operation ") + AName);
}

// The operations every part of the check goes through: all but those that
// only the parts naming them use.
std::vector<int> EveryPartsOperations() {
  std::vector<int> ops;
  for (int i = 0; i < Op("Telmont's write"); ++i) ops.push_back(i);
  return ops;
}

// The sequences of ALength operations (of AOps; by default every part's).
std::vector<std::vector<int>> Sequences(size_t ALength, const std::vector<int>& AOps = EveryPartsOperations()) {
  std::vector<std::vector<int>> all{{}};
  for (size_t n = 0; n < ALength; ++n) {
    std::vector<std::vector<int>> longer;
    for (const auto& s : all)
      for (int op : AOps) {
        auto t = s;
        t.push_back(op);
        longer.push_back(t);
      }
    all = std::move(longer);
  }
  return all;
}

// What an operation may cost at most: every request it sends waits for the
// answers owed before it (two time-outs after the last frame before) and a
// quiet line (as long as its attempts and one time-out more), and then its
// attempts' time-outs.
long long BoundOf(int AFrames, int AAttempts) {
  return static_cast<long long>(AFrames + 1) * (2 + (AAttempts + 2) + AAttempts) * kT;
}

// Whether AOps[AOp] is the version read right after a read of AReadName.
bool VersionRightAfter(const std::vector<int>& AOps, size_t AOp, const char* AReadName) {
  return AOp > 0 && std::string(Operations()[AOps[AOp]].name) == "version" &&
         std::string(Operations()[AOps[AOp - 1]].name) == AReadName;
}

// Whether AOps[AOp] may fail with a true text although the line answered
// it cleanly: the version read right after a read whose bytes are the
// version's text cannot tell its own answer from that read's copy.
bool TrulyAlike(const std::vector<int>& AOps, size_t AOp, const std::string& AText) {
  return AText == rcAnswerNotToldApart.Text && VersionRightAfter(AOps, AOp, "read of the version's bytes");
}

bool IsVersion(int AOp) { return std::string(Operations()[static_cast<size_t>(AOp)].name) == "version"; }

// Whether a version read among AFrames sent a short read of as many bytes
// as the module's version text has (every EEPROM read frame of a version
// read is a short read).
bool ShortReadAskedTheTextsLength(const std::vector<std::string>& AFrames, size_t ALength) {
  const auto reads = ReadFrames(AFrames);
  return std::any_of(reads.begin(), reads.end(), [&](const ReadFrame& r) {
    return r.memory == rmMemPureEEPROM && r.count == static_cast<int>(ALength);
  });
}

// Whether a version read before AOps[AOp] in the run was right, or began
// once the line answered cleanly: the device has taken a version answer
// (and knows the text's length), or the read was the one "Тест" after a
// fault that may not know it.
bool AVersionReadBefore(const std::vector<int>& AOps, const std::vector<bool>& AOk, const std::vector<bool>& AClean,
                        size_t AOp) {
  for (size_t j = 0; j < AOp; ++j)
    if (IsVersion(AOps[j]) && (AOk[j] || AClean[j])) return true;
  return false;
}

// Whether AOps[AOp] is a version read on a module that refuses its short
// read, whose short read asked as many bytes as the text has, where the
// device could not know that length yet: the first "Тест" after a fault,
// with no version answer taken before. The refusal's own answer, owed as a
// read of that count, and the module's text cannot be told apart: the
// version read is right or fails saying so, and the one after it (the next
// "Тест") is held to every rule.
bool LengthNotYetKnown(const std::vector<int>& AOps, const std::vector<bool>& AOk, const std::vector<bool>& AClean,
                       const std::vector<std::vector<std::string>>& ASent, const Variant& AVariant, size_t AOp) {
  return AVariant.refusesEEPROMReads && IsVersion(AOps[AOp]) &&
         ShortReadAskedTheTextsLength(ASent[AOp], AVariant.version.size()) &&
         !AVersionReadBefore(AOps, AOk, AClean, AOp);
}

// What a version read whose length was not yet known may fail with: the
// answer it passed over may have been the refusal's own.
bool ToldApartNot(const std::string& AText) { return AText == rcAnswerNotToldApart.Text; }

// Whether a version read after one that was right in the run sent a short
// read of the text's length: once a version answer is taken, its length is
// known, and the short read never asks it.
bool AskedAKnownLength(const std::vector<int>& AOps, const std::vector<bool>& AOk,
                       const std::vector<std::vector<std::string>>& ASent, const Variant& AVariant, size_t AOp) {
  if (!IsVersion(AOps[AOp]) || !ShortReadAskedTheTextsLength(ASent[AOp], AVariant.version.size())) return false;
  for (size_t j = 0; j < AOp; ++j)
    if (IsVersion(AOps[j]) && AOk[j]) return true;
  return false;
}

// The share of the combinations a run goes through. Every one of them in
// the programs' own build; under the sanitizers, whose bookkeeping makes
// each combination dozens of times dearer, an evenly spread share of them
// (the check runs on one thread: ThreadSanitizer has no race to find in it,
// and AddressSanitizer meets the same code in every share).
#if defined(__SANITIZE_THREAD__)
constexpr long long kShare = 64;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long long kShare = 16;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long long kShare = 64;
#elif __has_feature(address_sanitizer)
constexpr long long kShare = 16;
#else
constexpr long long kShare = 1;
#endif
#else
constexpr long long kShare = 1;
#endif

// Whether the combination numbered AIndex is in the share: spread evenly
// over all of them, whatever their order.
bool InShare(unsigned long long AIndex) {
  return ((AIndex * 0x9E3779B97F4A7C15ull) >> 40) % static_cast<unsigned long long>(kShare) == 0;
}

struct Tally {
  long long seen = 0;  // combinations met, run or not (kShare)
  long long runs = 0;
  long long failed = 0;
  std::vector<std::string> failures;  // the first few, whole
  std::map<std::string, long long> kinds;  // every failure, by what failed
  // The most that a first version read after a pause, on a module that
  // refuses its short read, waited beyond its own answers (ms).
  long long mostWaited = -1;
  // Version reads whose text's length was not yet known
  // (LengthNotYetKnown), and of them those that failed, and those that were
  // right and left the line out of step.
  long long notYetKnown = 0;
  long long notYetKnownFailed = 0;
  long long notYetKnownOutOfStep = 0;
  void NotYetKnown(bool AOk, bool AInStep) {
    ++notYetKnown;
    if (!AOk) ++notYetKnownFailed;
    if (AOk && !AInStep) ++notYetKnownOutOfStep;
  }
  void Fail(std::string AWhat) {
    ++failed;
    std::string kind = AWhat.substr(0, AWhat.find('\n'));
    kind = kind.substr(0, kind.find(": reported success"));
    ++kinds[kind];
    if (failures.size() < 12) failures.push_back(std::move(AWhat));
  }
};

// A combination: the operations, their attempts, the fate of each frame and
// the idle time between operations.
struct Case {
  std::vector<int> ops;
  int attempts = 1;
  FateOf fateOf;
  std::string faults;     // the fates, told
  bool slowOnly = false;  // every faulty frame's answer merely late, within its bound
  milliseconds pause{0};
  Variant variant;
};

// Whether the module of AVariant refuses what operation AOp asks.
bool Refused(const Variant& AVariant, int AOp) {
  return AVariant.refusesEEPROMReads && Operations()[static_cast<size_t>(AOp)].readsEEPROM;
}

// An operation's time where it waits for nothing but its own answers, each
// a quarter of a time-out after its frame.
long long OwnTime(int AOp, int AFrames) {
  return static_cast<long long>(AFrames - Operations()[static_cast<size_t>(AOp)].unanswered) * (kT / 4);
}

bool MerelySlow(const Fate& AFate) {
  return !AFate.error && !AFate.split && !AFate.seenLate && AFate.copies == 0 && !AFate.copyAfterNext &&
         (AFate.when == When::kLate11 || AFate.when == When::kLate15 || AFate.when == When::kLate19);
}

void Check(Tally& ATally, const Case& ACase, bool ASampled = true) {
  if (ASampled && !InShare(static_cast<unsigned long long>(ATally.seen++))) return;
  const std::vector<int>& ops = ACase.ops;
  const Outcome o = RunOps(ops, ACase.attempts, ACase.fateOf, ACase.pause, ACase.variant);
  ++ATally.runs;
  const auto story = [&] { return Story(ops, ACase.attempts, ACase.faults, o, ACase.pause, ACase.variant); };
  if (!o.wrong.empty()) return ATally.Fail(o.wrong + "\n" + story());
  std::vector<bool> notYetKnown(ops.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    const bool refused = Refused(ACase.variant, ops[i]);
    const bool version = IsVersion(ops[i]);
    notYetKnown[i] = LengthNotYetKnown(ops, o.ok, o.clean, o.sent, ACase.variant, i);
    if (notYetKnown[i]) ATally.NotYetKnown(o.ok[i], o.inStepAfter[i]);
    // Nothing the module sends makes it right.
    if (refused && o.ok[i]) return ATally.Fail("reported success where the module refuses\n" + story());
    if (o.ms[i] > BoundOf(o.frames[i], ACase.attempts))
      return ATally.Fail("an operation waited past its bound\n" + story());
    if (AskedAKnownLength(ops, o.ok, o.sent, ACase.variant, i))
      return ATally.Fail("a short read asked as many bytes as the version text, which was known\n" + story());
    // Once the line answers cleanly again: right, or refused by the
    // module.
    if (o.clean[i] && refused && o.codes[i] != kRefusal)
      return ATally.Fail("a refused operation failed otherwise after the fault\n" + story());
    if (o.clean[i] && !refused && !o.ok[i] && !TrulyAlike(ops, i, o.texts[i]) &&
        !(notYetKnown[i] && ToldApartNot(o.texts[i])))
      return ATally.Fail("a healthy module failed after the fault\n" + story());
    // After a pause longer than what was lost could still keep the line
    // busy: nothing is waited for but the operation's own answers. (Not the
    // first version read there of a module that refuses its short read:
    // where an answer was lost, the refusal may be that one's, and the
    // short read's own answer is waited for up to its bound, once: three
    // time-outs at most, two for that answer and one for a quiet line once
    // it is lost. The version read after one that was right so waits for
    // nothing.)
    const bool afterRightVersion =
        i > 0 && ops[i - 1] == ops[i] && o.ok[i - 1] && o.settled[i - 1] && !notYetKnown[i - 1];
    const bool refusedShortRead = ACase.variant.refusesEEPROMReads && version && !afterRightVersion;
    if (o.settled[i] && (o.ok[i] || refused) && !refusedShortRead && o.ms[i] != OwnTime(ops[i], o.frames[i]))
      return ATally.Fail("an operation after a pause waited for what came before\n" + story());
    if (o.settled[i] && refusedShortRead && !notYetKnown[i]) {
      const long long more = o.ms[i] - OwnTime(ops[i], o.frames[i]);
      ATally.mostWaited = std::max(ATally.mostWaited, more);
      if (more > 3 * kT)
        return ATally.Fail("the first version read after a pause waited more than three time-outs\n" + story());
    }
    // Two version answers that agree, the second after a short read whose
    // answer closed the way of everything before it: once whatever was
    // lost has passed its bound, the line is back in step, on every module.
    if (o.settled[i] && version && o.ok[i] && !o.inStepAfter[i] && !notYetKnown[i])
      return ATally.Fail("a version read after a pause left the line out of step\n" + story());
  }
  // A module that is merely slow (an answer late, within its bound) is no
  // fault of the line: it stays in step. (Not where a version read follows
  // a read of its own bytes: what it cannot tell apart may still be owed,
  // and is lost when nothing comes. Nor where the module refuses EEPROM
  // reads: a late refusal is like every other error, its retry's own too,
  // and nothing tells a copy of one from a new one.)
  bool alike = ACase.variant.refusesEEPROMReads;
  for (size_t i = 0; i < ops.size(); ++i) alike = alike || TrulyAlike(ops, i, rcAnswerNotToldApart.Text);
  if (ACase.slowOnly && !alike && !o.inStep)
    return ATally.Fail("a slow module put the line out of step\n" + story());
}

void Check(Tally& ATally, const std::vector<int>& AOps, int AAttempts, int AFirst, int AFaulty, const Fate& AFate,
           bool ASampled = true, const Variant& AVariant = {}) {
  Check(ATally, {AOps, AAttempts, FramesMeet(AFirst, AFaulty, AFate), DescribeFrames(AFirst, AFaulty, AFate),
                 MerelySlow(AFate), {}, AVariant},
        ASampled);
}

// Whether AFrame asks for no answer (the restart): every fate of it is the
// clean line's.
bool AsksNoAnswer(const std::string& AFrame) {
  std::string d;
  return UnstuffPacket(AFrame, d) && d.size() >= 3 && static_cast<uint8_t>(d[2]) == 0xE3;
}

void Report(const Tally& ATally, const char* AWhat) {
  std::string all;
  for (const auto& [kind, count] : ATally.kinds) all += "  " + std::to_string(count) + " x " + kind + "\n";
  for (const auto& f : ATally.failures) all += f + "\n";
  EXPECT_EQ(ATally.failed, 0) << AWhat << ": " << ATally.runs << " runs\n" << all;
  // What a run went through, for the README's counts (a sanitized run goes
  // through its share of them).
  std::printf("[ model    ] %s: %lld combinations\n", AWhat, ATally.runs);
  if (ATally.notYetKnown)
    std::printf("[ model    ] %s: %lld version reads whose text's length was not yet known, %lld of them failed and "
                "%lld were right out of step\n",
                AWhat, ATally.notYetKnown, ATally.notYetKnownFailed, ATally.notYetKnownOutOfStep);
  if (ATally.mostWaited >= 0)
    std::printf("[ model    ] %s: the first version read after a pause waited at most %.2f time-outs more\n", AWhat,
                static_cast<double>(ATally.mostWaited) / kT);
  ::testing::Test::RecordProperty("combinations", std::to_string(ATally.runs));
}

// Whether a read frame among AFrames was split: it and the next frame read
// on (from its end, from among its bytes, or from before them, over them)
// what one frame could have asked.
bool Split(const std::vector<std::string>& AFrames) {
  const auto reads = ReadFrames(AFrames);
  for (size_t i = 0; i + 1 < reads.size(); ++i) {
    const ReadFrame& r = reads[i];
    const ReadFrame& next = reads[i + 1];
    const long end = std::max(r.address + r.count, next.address + next.count);
    if (r.memory >= 0 && next.memory == r.memory && next.address <= r.address + r.count &&
        next.address + next.count > r.address + r.count &&
        end - std::min(r.address, next.address) <= 32)
      return true;
  }
  return false;
}

// The frames each operation sends on a clean line, after each other one.
void CleanSequences(const Variant& AVariant, const std::vector<int>& AOps, const char* AWhat) {
  Tally tally;
  for (int attempts : {1, 3}) {
    for (const auto& ops : Sequences(3, AOps)) {
      const Outcome o = RunOnce(ops, attempts, 1 << 30, 0, Fate{}, AVariant);
      ++tally.runs;
      const auto fail = [&](const char* AWhat) {
        tally.Fail(std::string("clean line: ") + AWhat + "\n" +
                   Story(ops, attempts, "a clean line", o, {}, AVariant));
      };
      if (!o.wrong.empty()) {
        fail(o.wrong.c_str());
        continue;
      }
      // After a version read that could not tell its answer from the read
      // before, what it may still owe is waited for (and marks the line).
      // So too after a refusal: the module's next error is like it, and
      // may have been its copy.
      bool alike = false;
      for (size_t i = 0; i < ops.size(); ++i) {
        if (i > 0 && Refused(AVariant, ops[i - 1])) alike = true;
        if (o.ms[i] > BoundOf(o.frames[i], attempts)) {
          fail("an operation past its bound");
          break;
        }
        if (AskedAKnownLength(ops, o.ok, o.sent, AVariant, i)) {
          fail("a short read asked as many bytes as the version text, which was known");
          break;
        }
        if (LengthNotYetKnown(ops, o.ok, o.clean, o.sent, AVariant, i)) {
          // Right, or failed saying why; what it passed over may still be
          // owed.
          alike = true;
          tally.NotYetKnown(o.ok[i], o.inStepAfter[i]);
          if (!o.ok[i] && !ToldApartNot(o.texts[i])) {
            fail("the version read whose length was not yet known");
            break;
          }
          continue;
        }
        if (TrulyAlike(ops, i, rcAnswerNotToldApart.Text)) {
          // Right once a retry could take its own answer; with one attempt
          // it fails saying why.
          alike = true;
          if (!o.ok[i] && (attempts > 1 || !TrulyAlike(ops, i, o.texts[i]))) {
            fail("the version read after a read of its bytes");
            break;
          }
          continue;
        }
        // It sends the frames it plans, none again but the version read's
        // version frame, one more only where a read frame was split, and
        // every answer comes a quarter of a time-out after its frame:
        // nothing else is waited for.
        const Operation& op = Operations()[ops[i]];
        const bool version = std::string(op.name) == "version";
        // Asked again right after itself, the version read of a module that
        // refuses its short read sends the short read first too: the
        // refusal cannot tell itself from what the first version request
        // may still be owed, and by order it closes the way of the copy
        // that the request before may still bring.
        const bool againRefused = version && AVariant.refusesEEPROMReads && i > 0 && ops[i - 1] == ops[i];
        const int frames = Planned(ops[i], AVariant) + (Split(o.sent[i]) ? 1 : 0) + (againRefused ? 1 : 0);
        const bool waited = o.ms[i] != OwnTime(ops[i], o.frames[i]);
        // A refused operation ends on the module's refusal, with no more
        // frames than it plans.
        if (Refused(AVariant, ops[i])) {
          if (o.ok[i] || o.codes[i] != kRefusal || (!alike && (o.frames[i] > frames || waited))) {
            fail(o.ok[i] ? "reported success where the module refuses" : "not refused as planned");
            break;
          }
          continue;
        }
        const bool planned =
            o.frames[i] == frames && (againRefused || o.distinct[i] == (version ? 2 : o.frames[i]));
        if (!o.ok[i] || (!alike && (!planned || waited))) {
          fail(o.ok[i] ? "not the planned frames, or a wait" : "an operation failed");
          break;
        }
      }
    }
  }
  Report(tally, AWhat);
}

TEST(AnswerModel, ACleanLineSendsThePlannedFramesAndWaitsForNothingElse) {
  CleanSequences({}, EveryPartsOperations(), "clean sequences of three");
}

// One frame of two operations meets each fate.
// Every fate of every frame of every sequence of two of AOps, with
// AVariant's module and device, each after every pause between the
// operations (AEveryPause) or after one of them in turn.
void OneFaultyFrameOfTwo(const Variant& AVariant, const std::vector<int>& AAttempts, const std::vector<int>& AOps,
                         bool AEveryPause, const std::string& AWhat) {
  Tally tally;
  const auto fates = AllFates();
  const int pauses[] = {0, kT, 3 * kT};
  size_t n = 0;
  for (int attempts : AAttempts) {
    for (const auto& ops : Sequences(2, AOps)) {
      const Outcome clean = RunOnce(ops, attempts, 1 << 30, 0, Fate{}, AVariant);
      std::vector<std::string> sent = clean.sent[0];
      sent.insert(sent.end(), clean.sent[1].begin(), clean.sent[1].end());
      for (int frame = 0; frame < clean.frames[0] + clean.frames[1]; ++frame) {
        if (AsksNoAnswer(sent[static_cast<size_t>(frame)])) continue;
        for (const Fate& fate : fates)
          for (int p = 0; p < 3; ++p)
            if (AEveryPause || p == static_cast<int>(n++ % 3))
              Check(tally, {ops, attempts, FramesMeet(frame, 1, fate), DescribeFrames(frame, 1, fate),
                            MerelySlow(fate), milliseconds(pauses[p]), AVariant});
      }
    }
  }
  Report(tally, AWhat.c_str());
}

TEST(AnswerModel, EveryFateOfAnyFrameOfTwoOperations) {
  OneFaultyFrameOfTwo({}, {1, 3}, EveryPartsOperations(), true,
                      "two operations, one faulty frame, idle pauses between them");
}

// The fates that two faulty frames of a run meet, each with each: the
// answer late within or beyond its bound, lost, copied, or an error, alone
// and copied. The rest of the pairs go through a share.
std::vector<Fate> PairedFates() {
  return {{false, When::kOnTime, 1, true},         {false, When::kOnTime, 2, true, true},
          {false, When::kOnTime, 1, false},        {false, When::kLate11, 0, false},
          {false, When::kLate15, 1, true},         {false, When::kLate19, 2, true, true},
          {false, When::kBeyond21, 0, false},      {false, When::kBeyond25, 1, true},
          {false, When::kWayBeyond, 0, false},     {false, When::kWayBeyond, 2, true},
          {false, When::kHeld, 0, false},          {false, When::kHeld, 1, true},
          {false, When::kLate11, 0, false, false, true},
          {false, When::kOnTime, 1, true, false, false, true},
          {false, When::kNever, 0, false},         {true, When::kOnTime, 0, false},
          {true, When::kOnTime, 1, true},          {true, When::kLate15, 1, true},
          {true, When::kBeyond25, 1, true}};
}

// Two faulty frames a run, both on the line: every frame that the first two
// operations send (and two retries more) meets each of PairedFates; the
// frames sent after it in that run (up to the twelfth) each meet every one
// of PairedFates, and every AStride-th of all fates, a different share for
// each pair of frames. (A second fault never sent would leave a run of one
// fault: the frames after the first are those that run sends.) The idle
// time between the operations goes round none, one time-out and three, one
// of them for each pair of fates.
// (With AVariant's module and device; the second operation one of
// ASecond; the first faulty frame from AFrom on.)
void TwoFaultyFrames(int AAttempts, int AFirstOp, const Variant& AVariant = {},
                     const std::vector<int>& ASecond = EveryPartsOperations(), int AFrom = 0) {
  Tally tally;
  const auto paired = PairedFates();
  const auto all = AllFates();
  constexpr size_t kStride = 24;
  constexpr int kFrames = 12;
  const int pauses[] = {0, kT, 3 * kT};
  size_t n = 0;
  for (int second : ASecond) {
    const std::vector<int> ops{AFirstOp, second};
    const Outcome clean = RunOnce(ops, AAttempts, 1 << 30, 0, Fate{}, AVariant);
    const int firsts = std::min(clean.frames[0] + clean.frames[1] + 2, kFrames - 1);
    for (int a = AFrom; a < firsts; ++a) {
      std::vector<Fate> firstFates = paired;
      for (size_t i = static_cast<size_t>(a) % kStride; i < all.size(); i += kStride) firstFates.push_back(all[i]);
      for (const Fate& fa : firstFates) {
        // The frames this run sends with the first fault alone, after each
        // pause: a second fault on any of them reaches the line.
        int sent[3] = {};
        for (int p = 0; p < 3; ++p)
          for (int f : RunOps(ops, AAttempts, FramesMeet(a, 1, fa), milliseconds(pauses[p]), AVariant).frames)
            sent[p] += f;
        const int most = std::min(*std::max_element(sent, sent + 3), kFrames);
        for (int b = a + 1; b < most; ++b, ++n) {
          const auto check = [&](const Fate& fb, size_t k) {
            // The pause due in turn, or the next under which b is sent.
            size_t p = k % 3;
            while (sent[p] <= b) p = (p + 1) % 3;
            const FateOf fateOf = [=](int f) { return f == a ? fa : f == b ? fb : Fate{}; };
            Check(tally,
                  {ops, AAttempts, fateOf, DescribeFrames(a, 1, fa) + "; " + DescribeFrames(b, 1, fb),
                   MerelySlow(fa) && MerelySlow(fb), milliseconds(pauses[p]), AVariant});
          };
          size_t k = n;
          for (const Fate& fb : paired) check(fb, k++);
          for (size_t i = n % kStride; i < all.size(); i += kStride) check(all[i], k++);
        }
      }
    }
  }
  const std::string what = Describe(AVariant) + "two faulty frames, " + std::to_string(AAttempts) +
                           " attempt(s), first operation: " + Operations()[static_cast<size_t>(AFirstOp)].name +
                           (AFrom ? ", the first from its frame " + std::to_string(AFrom) + " on" : "");
  Report(tally, what.c_str());
}

// Split by the first operation, so that the parts run side by side.
class TwoFaultyFramesTest : public ::testing::TestWithParam<std::tuple<int, int>> {};
TEST_P(TwoFaultyFramesTest, NoOperationSucceedsWithOtherBytes) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  TwoFaultyFrames(std::get<0>(GetParam()), std::get<1>(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(AnswerModel, TwoFaultyFramesTest,
                         ::testing::Combine(::testing::Values(1, 3), ::testing::Range(0, 9)));

// A module deaf to the first frames (up to six: the service mode's three
// attempts and the size write's), then healthy.
TEST(AnswerModel, AModuleDeafToItsFirstFramesIsReadRightAfterwards) {
  Tally tally;
  for (int attempts : {1, 3}) {
    for (const auto& ops : Sequences(2)) {
      for (int deaf = 1; deaf <= 6; ++deaf) Check(tally, ops, attempts, 0, deaf, Fate{false, When::kNever});
    }
  }
  Report(tally, "a module deaf to its first frames");
}

// A module that stops answering: the operation that meets its silence
// fails once its attempts' time-outs have run, not later (nothing still
// owed can change that), and the next one fails as soon, after the wait
// for what the first still owes.
TEST(AnswerModel, AModuleThatStopsAnsweringFailsByItsOwnTimeOuts) {
  Tally tally;
  for (int attempts : {1, 3}) {
    for (const auto& ops : Sequences(3)) {
      const int first = RunOnce(ops, attempts, 1 << 30, 0, Fate{}).frames[0];
      const Outcome o = RunOnce(ops, attempts, first, 1 << 20, Fate{false, When::kNever});
      ++tally.runs;
      // Its frames' time-outs, and nothing else (an operation of one
      // request; the image write's size write waits for what the service
      // mode owes first, as every request's first frame does).
      const long long own = static_cast<long long>(o.frames[1]) * kT;
      const bool oneRequest = o.frames[1] == attempts;
      // Each request of the third waits for what the one before owes: up to
      // two time-outs after its last frame left, and a quiet line for one
      // more.
      const long long requests = o.frames[2] / attempts;
      if (o.ok[1] || o.ok[2] || (oneRequest && o.ms[1] != own) || o.ms[2] > requests * (3 + attempts) * kT)
        tally.Fail("silent from the second operation on\n" +
                   Story(ops, attempts, DescribeFrames(first, 1 << 20, Fate{false, When::kNever}), o));
    }
  }
  Report(tally, "a module that stops answering");
}

// Two modules on one line, both with the same version text, read one
// after the other: each device's answer is its own module's, told by the
// address it comes from, and neither passes the other's over.
// "Тест" pressed again at once, its short read's first attempt answered by
// an error just past its time-out, which the retry takes: the ledger counts
// that error as the first attempt's and owes the retry's own answer, which
// comes in turn; owed once, the version request after it waits for nothing
// more than that answer.
TEST(AnswerModel, AShortReadsOwnAnswerIsOwedOnce) {
  const int version = Op("version");
  Fate late{true, When::kLate11};
  // Frames 0-2 are the first version read; 3 the second's first version
  // request, 4 its short read.
  const Outcome o = RunOnce({version, version}, 3, 4, 1, late);
  ASSERT_TRUE(o.ok[1]) << o.texts[1];
  // Its four frames, the short read's retry and the late error: owed
  // twice, the second version request waited out the retry's bound and
  // found it lost.
  EXPECT_LT(o.ms[1], 3 * kT);
  EXPECT_TRUE(o.inStep);
}

TEST(AnswerModel, TwoModulesOnOneLineAnsweringAlikeAreEachReadAtOnce) {
  RadioModule first(1);
  RadioModule second(2);
  ModelLine line({&first, &second});
  TRM6150 a;
  TRM6150 b;
  for (TRM6150* d : {&a, &b}) {
    d->SetPort(&line);
    d->PacketMode = 1;
    d->SetTransactions(1);
    d->SetTimeOutMs(kT);
  }
  a.SetDeviceId(1);
  b.SetDeviceId(2);
  for (int round = 0; round < 2; ++round) {
    for (TRM6150* d : {&a, &b}) {
      const int before = line.FramesSent();
      TRMVersion v;
      EXPECT_TRUE(d->ReadVersion(v)) << d->LastResult().Text;
      EXPECT_EQ(v.Text, kVersion);
      EXPECT_EQ(line.FramesSent() - before, 3);
    }
  }
  a.SetPort(nullptr);
  b.SetPort(nullptr);
}

// An operation waits for what the line still owes before its first
// request: a stop from while the device was idle does not end it (the
// request would forget it too), and a stop during that wait does.
TEST(AnswerModel, OnlyAStopDuringTheWaitBeforeAnOperationEndsIt) {
  ModelRig rig(1);
  rig.rm.Stop();
  TRMVersion v;
  EXPECT_TRUE(rig.rm.ReadVersion(v)) << rig.rm.LastResult().Text;
  // A frame never heard: the next read waits two time-outs for its answer.
  rig.line.fateOf = [](int AFrame) { return AFrame == 3 ? Fate{false, When::kNever} : Fate{}; };
  EXPECT_FALSE(rig.rm.ReadVersion(v));
  TCustomDevice::SetWaitHook([&] { rig.rm.Stop(); });
  const int before = rig.line.FramesSent();
  EXPECT_FALSE(rig.rm.ReadVersion(v));
  TCustomDevice::SetWaitHook(nullptr);
  EXPECT_EQ(rig.rm.LastResult(), rcInterrupted);
  EXPECT_EQ(rig.line.FramesSent(), before);
}

// A port closed while a request waits for what the line still owes: the
// wait wakes at once (nothing comes on a closed line), and the request
// ends as its frame fails to leave, not a step of the wait later.
TEST(AnswerModel, AClosedLineEndsTheWaitForOwedAnswersAtOnce) {
  ModelRig rig(1);
  rig.line.fateOf = [](int AFrame) { return AFrame == 0 ? Fate{false, When::kNever} : Fate{}; };
  TRMVersion v;
  EXPECT_FALSE(rig.rm.ReadVersion(v));
  // Owed until two time-outs after the frame left: the line closes within.
  const auto closeAt = rig.line.SentAt(0) + milliseconds(kT * 3 / 2 + 37);
  rig.line.CloseAt(closeAt);
  EXPECT_FALSE(rig.rm.ReadVersion(v));
  EXPECT_TRUE(rig.line.Now() == closeAt) << std::chrono::duration_cast<milliseconds>(rig.line.Now() - closeAt).count()
                                         << " ms after the close";
}

// The wait before a request's first frame shows as a request's wait does:
// what it waits for, and how long at most. A frame never heard: the next
// read waits for its answer up to its bound (two time-outs after it left,
// and the time a block takes to reach every device), then for a quiet line
// for one time-out, a wait that may last its attempt's time-out and one
// more.
TEST(AnswerModel, TheWaitBeforeAFrameShowsWhatItWaitsForAndItsBound) {
  ModelRig rig(1);
  rig.line.fateOf = [](int AFrame) { return AFrame == 0 ? Fate{false, When::kNever} : Fate{}; };
  TRMVersion v;
  EXPECT_FALSE(rig.rm.ReadVersion(v));
  struct Shown {
    TWaitFor waitFor;
    int32_t timeOut;
    int32_t left;
  };
  std::vector<Shown> shown;
  rig.rm.ExternalWaitProc2 = [&](TCustomDevice*, TExtWaitProcParams& p) {
    if (p.WaitFor != TWaitFor::Reply) shown.push_back({p.WaitFor, p.TimeOut, p.Left});
  };
  EXPECT_TRUE(rig.rm.ReadVersion(v)) << rig.rm.LastResult().Text;
  rig.rm.ExternalWaitProc2 = nullptr;
  const int32_t delivery = static_cast<int32_t>(TAnswerLedger::kDelivery.count());
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front().waitFor, TWaitFor::OwedAnswers);
  EXPECT_EQ(shown.front().timeOut, kT + delivery);
  EXPECT_EQ(shown.front().left, kT + delivery);
  const auto quiet = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.waitFor == TWaitFor::QuietLine; });
  ASSERT_NE(quiet, shown.end());
  EXPECT_EQ(quiet->timeOut, 2 * kT);
  EXPECT_EQ(quiet->left, 2 * kT);
  EXPECT_TRUE(std::all_of(quiet, shown.end(), [](const Shown& s) { return s.waitFor == TWaitFor::QuietLine; }));
  // The line went quiet after one time-out, half its bound.
  EXPECT_LE(shown.back().left, kT);
}

// Sequences of three and four: one frame of the second operation meets
// each fate, with an operation before it and one or two after it. Of the
// sequences of four, each frame meets every AStride-th fate, a different
// share for each sequence and frame, so that every fate of every frame of
// the second operation still meets many operations before and after it.
// (With AVariant's module and device, the operations of AOps, and the
// second of them ASecond where one is named.)
void FaultInTheSecond(size_t ALength, int AAttempts, size_t AStride = 1, const Variant& AVariant = {},
                      const std::vector<int>& AOps = EveryPartsOperations(), int ASecond = -1) {
  Tally tally;
  const auto fates = AllFates();
  size_t n = 0;
  long long sequence = 0;
  for (const auto& ops : Sequences(ALength, AOps)) {
    if (ASecond >= 0 && ops[1] != ASecond) continue;
    // The share of the sequences, each whole (its clean run costs too).
    if (!InShare(static_cast<unsigned long long>(sequence++))) continue;
    const Outcome clean = RunOnce(ops, AAttempts, 1 << 30, 0, Fate{}, AVariant);
    for (int frame = clean.frames[0]; frame < clean.frames[0] + clean.frames[1]; ++frame, ++n) {
      if (AsksNoAnswer(clean.sent[1][static_cast<size_t>(frame - clean.frames[0])])) continue;
      for (size_t i = n % AStride; i < fates.size(); i += AStride)
        Check(tally, ops, AAttempts, frame, 1, fates[i], false, AVariant);
    }
  }
  const std::string what = Describe(AVariant) + "one faulty frame in the second of " + std::to_string(ALength) +
                           " operations" + (ASecond >= 0 ? std::string(", ") + Operations()[ASecond].name : "") +
                           ", " + std::to_string(AAttempts) + " attempt(s)";
  Report(tally, what.c_str());
}

// The radio module is Telmont's: its longest checks run in its build (the
// engine and the ledger are one code in both).
TEST(AnswerModel, EveryFateInTheMiddleOfThreeOperationsOneAttempt) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  FaultInTheSecond(3, 1);
}
TEST(AnswerModel, EveryFateInTheMiddleOfThreeOperationsThreeAttempts) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  FaultInTheSecond(3, 3);
}
TEST(AnswerModel, FatesInTheMiddleOfFourOperationsOneAttempt) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  FaultInTheSecond(4, 1, 8);
}
TEST(AnswerModel, FatesInTheMiddleOfFourOperationsThreeAttempts) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  FaultInTheSecond(4, 3, 8);
}

// Telmont's own device: its window asks any module (address 255), and its
// write goes on, once the image is written and read back, with the
// restarts-per-day byte and its read-back, and the restart.
const Variant kTelmontsDevice{255};

std::vector<int> WithTelmontsWrite() {
  std::vector<int> ops = EveryPartsOperations();
  ops.push_back(Op("Telmont's write"));
  return ops;
}

// Version texts of one to three bytes, with reads of as many bytes (of
// other content) and the size read's two.
Variant ShortVersion(size_t ALength) { return {1, kVersion.substr(0, ALength)}; }
std::vector<int> ShortVersionOperations() {
  return {Op("version"), Op("image read"), Op("read of 1"), Op("read of 2"), Op("read of 3")};
}

// An image of more than two frames: its read frames' counts go round.
const Variant kLongImage{1, kVersion, 70};
std::vector<int> LongImageOperations() {
  return {Op("service mode"), Op("version"), Op("image read"), Op("image write"), Op("read of 40"),
          Op("read of 1")};
}

// A module that refuses every EEPROM read (the version read's short read
// too), and answers everything else.
const Variant kRefusingModule{1, kVersion, 20, true};

TEST(AnswerModel, ACleanLineOfEachModuleAndDeviceSendsThePlannedFrames) {
  CleanSequences(kTelmontsDevice, WithTelmontsWrite(), "Telmont's address and write: clean sequences of three");
  for (size_t length = 1; length <= 3; ++length)
    CleanSequences(ShortVersion(length), ShortVersionOperations(),
                   ("version text of " + std::to_string(length) + " byte(s): clean sequences of three").c_str());
  CleanSequences(kLongImage, LongImageOperations(), "image of 70 bytes: clean sequences of three");
  CleanSequences(kRefusingModule, WithTelmontsWrite(), "a module that refuses EEPROM reads: clean sequences of three");
}

TEST(AnswerModel, EveryFateOfAnyFrameOfTwoOperationsAtTelmontsAddress) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  OneFaultyFrameOfTwo(kTelmontsDevice, {1}, EveryPartsOperations(), true,
                      "Telmont's address: two operations, one faulty frame, 1 attempt(s), idle pauses between them");
}

// Telmont's write in the middle of three operations, every fate of each of
// its frames; and two faulty frames, the first from the image's read-back
// on (before it, the frames are the image write's, whose pairs are above).
TEST(AnswerModel, EveryFateOfTelmontsWriteInTheMiddleOfThreeOperationsOneAttempt) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  FaultInTheSecond(3, 1, 1, kTelmontsDevice, WithTelmontsWrite(), Op("Telmont's write"));
}
TEST(AnswerModel, EveryFateOfTelmontsWriteInTheMiddleOfThreeOperationsThreeAttempts) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  FaultInTheSecond(3, 3, 1, kTelmontsDevice, WithTelmontsWrite(), Op("Telmont's write"));
}
class TelmontsWriteTwoFaultyFramesTest : public ::testing::TestWithParam<int> {};
TEST_P(TelmontsWriteTwoFaultyFramesTest, NoOperationSucceedsWithOtherBytes) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  TwoFaultyFrames(GetParam(), Op("Telmont's write"), kTelmontsDevice, WithTelmontsWrite(), 4);
}
INSTANTIATE_TEST_SUITE_P(AnswerModel, TelmontsWriteTwoFaultyFramesTest, ::testing::Values(1, 3));

// Version texts of one to three bytes: every fate of every frame of two
// operations (each after one of the pauses, in turn), and of the second
// of three.
class ShortVersionTest : public ::testing::TestWithParam<int> {};
TEST_P(ShortVersionTest, EveryFateOfAnyFrame) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  const Variant v = ShortVersion(static_cast<size_t>(GetParam()));
  OneFaultyFrameOfTwo(v, {1, 3}, ShortVersionOperations(), false,
                      Describe(v) + "two operations, one faulty frame, idle pauses between them in turn");
  for (int attempts : {1, 3}) FaultInTheSecond(3, attempts, 1, v, ShortVersionOperations());
}
INSTANTIATE_TEST_SUITE_P(AnswerModel, ShortVersionTest, ::testing::Values(1, 2, 3));

TEST(AnswerModel, EveryFateOfAnyFrameOfTwoOperationsWithALongImage) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  OneFaultyFrameOfTwo(kLongImage, {1, 3}, LongImageOperations(), false,
                      Describe(kLongImage) + "two operations, one faulty frame, idle pauses between them in turn");
}

// A module that refuses every EEPROM read: the version read is right on a
// clean line, the reads fail with the refusal, and a fault makes nothing
// right that is not.
TEST(AnswerModel, EveryFateOfAnyFrameOfTwoOperationsOfAModuleThatRefusesEEPROMReads) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  OneFaultyFrameOfTwo(kRefusingModule, {1, 3}, WithTelmontsWrite(), false,
                      Describe(kRefusingModule) + "two operations, one faulty frame, idle pauses between them in turn");
}
TEST(AnswerModel, EveryFateOfTheVersionReadOfAModuleThatRefusesEEPROMReadsInTheMiddleOfThree) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  for (int attempts : {1, 3}) FaultInTheSecond(3, attempts, 1, kRefusingModule, EveryPartsOperations(), Op("version"));
}

// A module that refuses every EEPROM read, "Тест" pressed after a fault: one
// frame of any operation of AOps meets each fate, and AOps follow, the last
// AVersionReads of them the version read, each after a pause past what the
// fault could still bring. The version read right after the fault may wait
// once for its refused short read's own answer; the line is then back in
// step, and the version read after it waits for nothing.
void VersionReadAfterAFault(const Variant& AVariant, const std::vector<int>& AOps, int AVersionReads) {
  Tally tally;
  const auto fates = AllFates();
  const int version = Op("version");
  for (int attempts : {1, 3}) {
    for (int first : AOps) {
      for (int second : AOps) {
        std::vector<int> ops{first, second};
        ops.insert(ops.end(), static_cast<size_t>(AVersionReads), version);
        const Outcome clean = RunOnce(ops, attempts, 1 << 30, 0, Fate{}, AVariant);
        for (int frame = 0; frame < clean.frames[0]; ++frame) {
          if (AsksNoAnswer(clean.sent[0][static_cast<size_t>(frame)])) continue;
          for (const Fate& fate : fates)
            for (const int pause : {3 * kT, 5 * kT})
              Check(tally, {ops, attempts, FramesMeet(frame, 1, fate), DescribeFrames(frame, 1, fate),
                            MerelySlow(fate), milliseconds(pause), AVariant});
        }
      }
    }
  }
  Report(tally, (Describe(AVariant) + "one faulty frame of the first of " + std::to_string(2 + AVersionReads) +
                 " operations, the last " + (AVersionReads > 1 ? "two" : "one") +
                 " the version read, pauses past the fault")
                    .c_str());
}

TEST(AnswerModel, AfterAFaultTheVersionReadOfAModuleThatRefusesEEPROMReadsWaitsOnceAtMost) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  VersionReadAfterAFault(kRefusingModule, WithTelmontsWrite(), 1);
}

// A module that refuses every EEPROM read, with a version text of one to
// three bytes: as many as the short read asks (one byte, or three where
// one is in use), or as the size read. Where the device knows the text's
// length, the short read never asks it; where it cannot know it yet (the
// first "Тест" after a fault, no version answer taken before), the version
// read is right or fails saying so, and the next one is held to every
// rule: the runs after a fault end with two version reads.
Variant RefusingShortVersion(size_t ALength) { return {1, kVersion.substr(0, ALength), 20, true}; }
std::vector<int> RefusingShortVersionOperations() {
  return {Op("service mode"), Op("version"),   Op("image read"),     Op("read of 1"),
          Op("read of 2"),    Op("read of 3"), Op("Telmont's write")};
}
class RefusingShortVersionTest : public ::testing::TestWithParam<int> {};
TEST_P(RefusingShortVersionTest, EveryRuleHolds) {
  if (!kConfiguratorBuild) GTEST_SKIP();
  const Variant v = RefusingShortVersion(static_cast<size_t>(GetParam()));
  const std::vector<int> ops = RefusingShortVersionOperations();
  CleanSequences(v, ops, (Describe(v) + "clean sequences of three").c_str());
  OneFaultyFrameOfTwo(v, {1, 3}, ops, false,
                      Describe(v) + "two operations, one faulty frame, idle pauses between them in turn");
  for (int attempts : {1, 3}) FaultInTheSecond(3, attempts, 1, v, ops, Op("version"));
  VersionReadAfterAFault(v, ops, 2);
}
INSTANTIATE_TEST_SUITE_P(AnswerModel, RefusingShortVersionTest, ::testing::Values(1, 2, 3));

}  // namespace answer_model
}  // namespace
}  // namespace zem
