/*
 * Applies a device's Faults to its traffic. TakeRequest counts each request and decides whether it
 * goes unanswered, FrameAnswer turns one answer into the bytes and timing of an Outgoing, and
 * HeldAnswers queues the Outgoing values that cannot leave at once. Held entries sit in one deque
 * in sending order, and SendDue takes only from its front, so one entry that is not yet due blocks
 * every later one. Send and SendDue release the lock before they write to the line.
 */
#include "devsim/Faults.h"

#include <algorithm>

namespace zem::devsim {

namespace {

// True when the counter still runs (counting it down).
bool Take(int& count) {
  // kAlways (-1) returns true without counting down; any other value of zero or below counts as
  // used up.
  if (count == Faults::kAlways) return true;
  if (count <= 0) return false;
  --count;
  return true;
}

}  // namespace

bool TakeRequest(Faults& faults, HeldAnswers& held, const Line& line) {
  // The index is taken before the increment, so the first request after the faults are set is
  // index 0, as the 0-based indexes in unheard expect.
  const int index = faults.counted.requests++;
  // Returning here skips RequestHeard and Take, so an unheard request neither releases held
  // answers nor counts silent down.
  if (faults.unheard.count(index) != 0 || (faults.deafWhileSending && held.Sending())) return true;
  held.RequestHeard(line.LineNow());
  return Take(faults.silent);
}

void ApplyStatus(const Faults& faults, uint8_t& status, std::string& data) {
  if (!faults.status) return;
  status = *faults.status;
  if (status != 0) data.clear();
}

Outgoing FrameAnswer(Faults& faults, const AnswerFramer& frame) {
  Outgoing out;
  out.bytes = faults.garbage;
  if (Take(faults.staleFirst)) out.bytes += frame(AnswerCopy::kStale);
  if (Take(faults.corruptFirst)) out.bytes += frame(AnswerCopy::kBadCheck);
  if (Take(faults.foreignFirst)) out.bytes += frame(AnswerCopy::kForeign);
  out.bytes += frame(Take(faults.badCheck) ? AnswerCopy::kBadCheck : AnswerCopy::kTrue);
  // Take runs first, so splitBytes counts down even when bytePace alone would split the answer.
  out.split = Take(faults.splitBytes) || faults.bytePace.count() > 0;
  if (out.split) out.pace = faults.bytePace;
  const auto index = static_cast<size_t>(faults.counted.answers++);
  // With delays {0, 0, 880} and answerDelay 100: answers 0 and 1 leave at once, answer 2 waits 880
  // ms, and answer 3 onward waits 100 ms.
  out.delay = index < faults.delays.size() ? faults.delays[index] : faults.answerDelay;
  if (Take(faults.holdUntilNext)) out.afterNext = faults.holdAfterNext;
  // Take(twice) is evaluated first, so twice counts down even when twiceAt already names this
  // index.
  if (Take(faults.twice) || faults.twiceAt.count(static_cast<int>(index)) != 0) out.copyAfter = faults.copyDelay;
  return out;
}

void SendOutgoing(const Outgoing& out, Line& line) {
  if (!out.split) {
    line.Send(out.bytes);
    return;
  }
  for (const char& c : out.bytes) line.Send(std::string_view(&c, 1));
}

void HeldAnswers::Send(const Outgoing& out, Line& line) {
  {
    std::lock_guard lock(mu_);
    // Behind an answer still held, even an undelayed one waits its turn.
    if (out.delay.count() > 0 || out.afterNext || !held_.empty()) {
      held_.push_back({line.LineNow() + out.delay, out.afterNext.has_value(), out});
      return;
    }
  }
  SendNow(out, line);
}

void HeldAnswers::RequestHeard(Clock::time_point ANow) {
  std::lock_guard lock(mu_);
  for (Held& h : held_) {
    if (!h.waiting) continue;
    h.waiting = false;
    // The later of the two times wins: with its own delay ending at t+300 and afterNext 50 ms
    // after a request at t+100, due stays t+300.
    h.due = std::max(h.due, ANow + *h.out.afterNext);
  }
}

bool HeldAnswers::Sending() const {
  std::lock_guard lock(mu_);
  return !held_.empty() && held_.front().sent > 0;
}

void HeldAnswers::SendDue(Line& line) {
  for (;;) {
    Outgoing out;
    size_t from = 0;
    {
      std::lock_guard lock(mu_);
      // A waiting or not-yet-due front entry ends the loop even if later entries are due, which
      // keeps answers in order.
      if (held_.empty() || held_.front().waiting || held_.front().due > line.LineNow()) return;
      out = std::move(held_.front().out);
      from = held_.front().sent;
      held_.pop_front();
    }
    // from resumes a paced answer at the first byte it has not yet sent.
    SendNow(std::move(out), line, from);
  }
}

std::optional<HeldAnswers::Clock::time_point> HeldAnswers::NextDue() const {
  std::lock_guard lock(mu_);
  // A waiting front entry hides every later time, so the regular tick is left to handle it.
  if (held_.empty() || held_.front().waiting) return std::nullopt;
  return held_.front().due;
}

void HeldAnswers::SendNow(Outgoing out, Line& line, size_t from) {
  if (out.split && out.pace.count() > 0) {
    if (from < out.bytes.size()) line.Send(std::string_view(out.bytes).substr(from, 1));
    if (from + 1 < out.bytes.size()) {
      // The rest keeps its place ahead of every later answer.
      const Clock::time_point next = line.LineNow() + out.pace;
      std::lock_guard lock(mu_);
      held_.push_front({next, false, std::move(out), from + 1});
      return;
    }
  } else {
    SendOutgoing(out, line);
  }
  // A paced answer reaches this point only after its last byte, so the copy follows the whole
  // answer.
  if (!out.copyAfter) return;
  Outgoing copy;
  copy.bytes = out.bytes;
  copy.split = out.split;
  copy.pace = out.pace;
  std::lock_guard lock(mu_);
  // Its place is right behind its answer: ahead of every answer after it.
  held_.push_front({line.LineNow() + *out.copyAfter, false, std::move(copy)});
}

}  // namespace zem::devsim
