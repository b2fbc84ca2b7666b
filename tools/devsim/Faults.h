#pragma once

// The faults a simulated device can put on the line, shared by every device
// that answers in frames (the controller, the ZOLV device, the radio
// module): silence, garbage before an answer, an answer split into single
// bytes, copies of the answer that the program must not take (one for an
// earlier request, one with a wrong check byte, one from another device),
// an answer with a wrong check byte, a status byte of its own, and a
// constant delay before every answer (a slow device).
//
// The counters apply to the next answers and count down; kAlways never runs
// out. A device keeps its Faults under its own lock and calls the functions
// below with the lock held; only SendOutgoing touches the line.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "devsim/Device.h"

namespace zem::devsim {

struct Faults {
  // A count that never runs out: every answer meets the fault.
  static constexpr int kAlways = -1;

  int silent = 0;         // requests heard (and listed) but neither acted on nor answered
  int splitBytes = 0;     // answers sent one byte at a time
  int staleFirst = 0;     // answers preceded by a copy for the previous sender id (framings that carry one)
  int corruptFirst = 0;   // answers preceded by a copy with a wrong check byte
  int foreignFirst = 0;   // answers preceded by a copy from the next device id (address)
  int badCheck = 0;       // answers sent with a wrong check byte only
  std::string garbage;    // sent before every answer
  std::optional<uint8_t> status;  // status byte of every answer instead of the device's; no data unless 0
  std::chrono::milliseconds answerDelay{0};  // every answer goes out this long after its request came
};

// The forms of an answer a device frames for the fault layer.
enum class AnswerCopy {
  kTrue,      // the answer itself
  kBadCheck,  // the answer with a wrong check byte
  kStale,     // the answer addressed to the previous sender id
  kForeign,   // the answer as the next device id (address) would send it
};

// Frames the device's answer in one of its forms; empty where its framing
// has no such form (no sender id: no stale copy).
using AnswerFramer = std::function<std::string(AnswerCopy)>;

// What one answer puts on the line.
struct Outgoing {
  std::string bytes;
  bool split = false;  // one byte at a time
  std::chrono::milliseconds delay{0};  // held back this long
};

// True (counting it down) when the request is to go unanswered.
bool TakeSilence(Faults& faults);

// Replaces the answer's status byte when the faults give one; an answer
// with a nonzero status then carries no data.
void ApplyStatus(const Faults& faults, uint8_t& status, std::string& data);

// The garbage, the copies due and the answer itself, in this order: garbage,
// stale copy, copy with a wrong check byte, foreign copy, answer (with a
// wrong check byte while badCheck lasts). Counts the faults down.
Outgoing FrameAnswer(Faults& faults, const AnswerFramer& frame);

// Sends what FrameAnswer made: whole, or one byte a piece.
void SendOutgoing(const Outgoing& out, Line& line);

// The answers of one device that their delay holds back. Send puts an
// answer on the line at once or, with a delay, keeps it until the device's
// Tick finds it due; answers keep their order. Safe from any thread.
class HeldAnswers {
 public:
  void Send(const Outgoing& out, Line& line);
  void SendDue(Line& line);

 private:
  using Clock = std::chrono::steady_clock;
  std::mutex mu_;
  std::deque<std::pair<Clock::time_point, Outgoing>> held_;
};

}  // namespace zem::devsim
