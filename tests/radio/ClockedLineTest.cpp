// The clocked line the radio module's timed cases run on: a device that
// does not keep its side of it makes a test fail at once, saying why,
// rather than hang.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "common/ClockedLine.h"

namespace zem {
namespace {
namespace clocked_line {

// A device whose timed answer goes by the steady clock instead of the
// line's: it reports it due an hour from now, and sends it only once that
// hour has really passed. The line's time reaches it at once; the device
// never sends it while the line waits.
class SteadyClockDevice : public devsim::Device {
 public:
  void Receive(std::string_view, devsim::Line&) override {}
  void Tick(devsim::Line& ALine) override {
    if (std::chrono::steady_clock::now() >= due_) ALine.Send("late");
  }
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override { return due_; }

 private:
  const std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now() + std::chrono::hours(1);
};

// The wait would turn for an hour of real time on a time that no longer
// moves; it ends the test with what is stuck. (The alarm only bounds the
// case where that is not so: the line's own check takes no time.)
TEST(ClockedLine, ADeviceDueButSendingNothingEndsTheTestSayingWhyRatherThanHanging) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        alarm(20);
        SteadyClockDevice device;
        ClockedLine line(device);
        line.Idle(std::chrono::hours(2));
      },
      "ClockedLine: stuck: .*sends nothing when ticked");
}

}  // namespace clocked_line
}  // namespace
}  // namespace zem
