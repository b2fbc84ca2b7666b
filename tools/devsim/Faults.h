#pragma once

// The faults a simulated device can put on the line, shared by every device
// that answers in frames (the controller, the ZOLV device, the radio
// module): silence, requests never heard, garbage before an answer, an
// answer split into single bytes (back to back, or paced as a serial line
// delivers them), copies of the answer that the program
// must not take (one for an earlier request, one with a wrong check byte,
// one from another device), an answer with a wrong check byte, a status
// byte of its own, answers late by any number of milliseconds (the same for
// every answer or one of their own), an answer held back until the next
// request, and an answer sent twice.
//
// Two counts, both from the moment the faults were set (setting them starts
// both at 0 again):
// - requests: every request addressed to the device (its own address or
//   the broadcast one) that it decoded whole, a retry being a new request,
//   whether the device answers it, stays silent to it or does not hear it.
//   `silent` and `unheard` go by this count.
// - answers: every answer the device frames. The copies put before an
//   answer and the second copy of `twice` belong to their answer; a request
//   that gets none (silence, a restart, a command never answered) adds no
//   answer. `delays` and every other counter go by this count.
// The counters apply to the next requests or answers and count down;
// kAlways never runs out. A device keeps its Faults under its own lock and
// calls the functions below with the lock held; only SendOutgoing and
// HeldAnswers touch the line.
//
// Answers keep their order: one held back holds back every later answer
// (and a second copy still to come) until it has gone.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devsim/Device.h"

namespace zem::devsim {

class HeldAnswers;

struct Faults {
  // A count that never runs out: every answer meets the fault.
  static constexpr int kAlways = -1;

  // By requests.
  int silent = 0;         // requests heard (and listed) but neither acted on nor answered
  // The requests with these indexes (0-based, by the request count above)
  // are never heard: listed in Requests() like a silent one, neither acted
  // on nor answered, and as if lost on the line they neither count `silent`
  // down nor let an answer held until the next request go.
  std::set<int> unheard;
  // Requests that come while the device is putting a byte-paced answer on
  // the line are not heard either (a half-duplex device that cannot listen
  // while it talks); counted as requests like an unheard one.
  bool deafWhileSending = false;

  // By answers.
  int splitBytes = 0;     // answers sent one byte at a time
  // The time between the bytes of an answer, as a slow serial line spaces
  // them; nonzero: every answer (garbage and copies included) goes one byte
  // at a time, this far apart at least, so that its first bytes can come
  // before the program gives up waiting and the rest after. The device
  // hears requests meanwhile, and later answers wait behind it.
  std::chrono::microseconds bytePace{0};
  int staleFirst = 0;     // answers preceded by a copy for the previous sender id (framings that carry one)
  int corruptFirst = 0;   // answers preceded by a copy with a wrong check byte
  int foreignFirst = 0;   // answers preceded by a copy from the next device id (address)
  int badCheck = 0;       // answers sent with a wrong check byte only
  std::string garbage;    // sent before every answer
  std::optional<uint8_t> status;  // status byte of every answer instead of the device's; no data unless 0
  // How long after its request an answer goes out (to the millisecond: the
  // transports wake for it, it never leaves early). Answer k (by the answer
  // count) waits delays[k]; past the end of the list, answerDelay. So
  // "every answer 250 ms late" is answerDelay = 250ms, and "880 ms late from
  // the tenth answer on" is delays.assign(9, 0ms) with answerDelay = 880ms.
  std::chrono::milliseconds answerDelay{0};
  std::vector<std::chrono::milliseconds> delays;
  // Answers held until the device hears its next request (a silent one
  // too, an unheard one not): each then goes out holdAfterNext after that
  // request came (or at its own delay, if that is later), and so before
  // that request's own answer. With no next request it never goes out.
  int holdUntilNext = 0;
  std::chrono::milliseconds holdAfterNext{50};
  // Answers sent twice: whole, and the very same bytes again copyDelay
  // after the first went out. A later answer waits behind the second copy.
  int twice = 0;
  // ... and the answers with these indexes (by the answer count) too.
  std::set<int> twiceAt;
  std::chrono::milliseconds copyDelay{150};

  // Kept by the device: requests and answers counted since the faults were
  // set.
  struct Counted {
    int requests = 0;
    int answers = 0;
  } counted;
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
  std::chrono::microseconds pace{0};  // between the bytes of a split answer
  std::chrono::milliseconds delay{0};  // held back this long
  // Held until the device's next request, then this long after it.
  std::optional<std::chrono::milliseconds> afterNext;
  // Sent again, the same bytes, this long after it went out.
  std::optional<std::chrono::milliseconds> copyAfter;
};

// A request addressed to the device has come on the line: counts it and
// tells (true) whether it goes unanswered, neither acted on nor answered,
// because it is unheard or silent. A request heard lets the answers held
// until the next request go.
bool TakeRequest(Faults& faults, HeldAnswers& held, const Line& line);

// Replaces the answer's status byte when the faults give one; an answer
// with a nonzero status then carries no data.
void ApplyStatus(const Faults& faults, uint8_t& status, std::string& data);

// The garbage, the copies due and the answer itself, in this order: garbage,
// stale copy, copy with a wrong check byte, foreign copy, answer (with a
// wrong check byte while badCheck lasts), with its delay, hold and second
// copy. Counts the answer and the faults down.
Outgoing FrameAnswer(Faults& faults, const AnswerFramer& frame);

// Sends what FrameAnswer made, once: whole, or one byte a piece, back to
// back (HeldAnswers keeps the pace).
void SendOutgoing(const Outgoing& out, Line& line);

// The answers of one device that are held back (a delay, a hold until the
// next request, a second copy still to come, the rest of a paced answer).
// Send puts an answer on the
// line at once or keeps it until it is due; the device's Tick sends what is
// due, and NextDue tells the transport when to tick for it. Answers keep
// their order. Times are the line's (Line::LineNow). Safe from any thread.
class HeldAnswers {
 public:
  using Clock = std::chrono::steady_clock;

  void Send(const Outgoing& out, Line& line);
  // A request the device heard came at ANow: answers held until then fall
  // due.
  void RequestHeard(Clock::time_point ANow);
  // A byte-paced answer has begun to go out and has not ended.
  bool Sending() const;
  void SendDue(Line& line);
  // When the first answer held falls due; none while none is held or the
  // first waits for a request.
  std::optional<Clock::time_point> NextDue() const;

 private:
  struct Held {
    Clock::time_point due;
    bool waiting = false;  // for the next request; due is then its own delay's end
    Outgoing out;
    size_t sent = 0;  // bytes of a paced answer already on the line
  };
  // Sends the answer from byte `from` on: a paced one a byte now and its
  // rest first in line, due a pace later; once all of it has gone, its copy
  // (when it goes twice) first in line.
  void SendNow(Outgoing out, Line& line, size_t from = 0);

  mutable std::mutex mu_;
  std::deque<Held> held_;
};

}  // namespace zem::devsim
