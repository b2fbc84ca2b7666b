#pragma once

// An in-process line with a clock of its own, between a device object and a
// simulated device: its time moves only as far as the engine's waits take
// it, and what the device sends (at once, late, held until the next
// request, twice, byte-paced: the faults of devsim, which go by the line's
// time) is handed to the port inside those waits when its time comes, on
// the engine's own thread. What the engine judges by time (a time-out, an
// answer's bound, a quiet line) it judges by the line's time alone, so a
// loaded machine makes a run slower, never different; and a run of many
// timed exchanges takes a moment.
//
// The device's timed answers must go by the line's time and tell when they
// fall due (Line::LineNow, Device::NextDue), as the devices that use the
// shared faults do; a scripted peer's delayed pieces do not, and never come
// here (its undelayed ones do). Nothing here runs on another thread: a test
// that needs a second thread to act while a request waits (a Stop from
// outside) needs a real line instead.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/LineClock.h"
#include "core/Port.h"
#include "devsim/Device.h"

namespace zem {

class ClockedLine : public TCustomPort, public devsim::Line, public TLineClock {
 public:
  // How what the device sends reaches the port: each piece a block of its
  // own, as SimPort hands it over (an answer split into single bytes comes
  // a byte a block), or what it sent at one moment as one block, as a
  // pseudo-terminal delivers what was written at once.
  enum class Pieces { kApart, kTogether };

  explicit ClockedLine(devsim::Device& ADevice, Pieces APieces = Pieces::kApart)
      : device_(ADevice), pieces_(APieces) {
    SetLineClock(*this);
  }

  // Port.
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void Send(const std::string& AData) override {
    TCustomPort::Send(AData);
    device_.Receive(AData, *this);
    SendDue();
  }

  // Line: the device's bytes (together: gathered until its call returns).
  void Send(std::string_view ABytes) override {
    if (pieces_ == Pieces::kApart) blocks_.emplace_back(ABytes);
    else out_.append(ABytes);
  }
  void HangUp() override {}
  uint32_t ProgramSpeed() const override { return 0; }
  time_point LineNow() const override { return now_; }

  // Clock.
  time_point Now() override { return now_; }
  int WaitAny(std::initializer_list<const TEvent*> AEvents, std::chrono::milliseconds ATimeout) override {
    const time_point until = now_ + ATimeout;
    for (;;) {
      int i = 0;
      for (const TEvent* e : AEvents) {
        if (e && e->IsSet()) return i;
        ++i;
      }
      if (!blocks_.empty()) {
        const std::string block = std::move(blocks_.front());
        blocks_.pop_front();
        DoReceive(block);
        continue;
      }
      const auto due = device_.NextDue();
      if (!due || *due > until) {
        now_ = std::max(now_, until);
        return -1;
      }
      now_ = std::max(now_, *due);
      SendDue();
      // Nothing went and the device still says it is due: no later turn of
      // this wait changes that (nothing else runs meanwhile), and the line's
      // time would never move again.
      if (blocks_.empty() && device_.NextDue() == due) Stuck(*due);
    }
  }
  // The line left idle for AFor: what the device sends meanwhile still
  // comes, as it would between two operations.
  void Idle(std::chrono::milliseconds AFor) { (void)WaitAny({}, AFor); }

 private:
  // A device whose timed answer never goes although its time has come (one
  // that goes by another clock than the line's, or waits for something
  // else): the test cannot go on, and says why rather than hang.
  [[noreturn]] void Stuck(time_point ADue) const {
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - ADue).count();
    std::fprintf(stderr,
                 "ClockedLine: stuck: the device has something due %lld ms ago by the line's time, but sends "
                 "nothing when ticked; its timed answers must go by the line's time (Line::LineNow)\n",
                 static_cast<long long>(late));
    std::abort();
  }

  // Lets the device send what is due by now (together: as one block).
  void SendDue() {
    for (auto due = device_.NextDue(); due && *due <= now_;) {
      device_.Tick(*this);
      const auto next = device_.NextDue();
      if (next == due) break;  // nothing went: the device waits for something else
      due = next;
    }
    if (out_.empty()) return;
    blocks_.push_back(std::move(out_));
    out_.clear();
  }

  devsim::Device& device_;
  const Pieces pieces_;
  time_point now_ = Clock::now();
  std::string out_;
  std::deque<std::string> blocks_;
};

}  // namespace zem
