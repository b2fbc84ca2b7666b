#include "devsim/Faults.h"

namespace zem::devsim {

namespace {

// True when the counter still runs (counting it down).
bool Take(int& count) {
  if (count == Faults::kAlways) return true;
  if (count <= 0) return false;
  --count;
  return true;
}

}  // namespace

bool TakeSilence(Faults& faults) { return Take(faults.silent); }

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
  out.split = Take(faults.splitBytes);
  out.delay = faults.answerDelay;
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
    if (out.delay.count() > 0 || !held_.empty()) {
      held_.emplace_back(Clock::now() + out.delay, out);
      return;
    }
  }
  SendOutgoing(out, line);
}

void HeldAnswers::SendDue(Line& line) {
  for (;;) {
    Outgoing out;
    {
      std::lock_guard lock(mu_);
      if (held_.empty() || held_.front().first > Clock::now()) return;
      out = std::move(held_.front().second);
      held_.pop_front();
    }
    SendOutgoing(out, line);
  }
}

}  // namespace zem::devsim
