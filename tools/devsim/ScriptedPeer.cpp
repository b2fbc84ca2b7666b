/*
 * Plays a script of steps against what the program sends. Receive appends to FHeard and FInput,
 * then Match consumes each step whose expected bytes turn up and turns its pieces into timed
 * entries in FDue, and SendDue sends those that are due; Tick repeats these two so delayed pieces
 * go out without new input.
 */
#include "devsim/ScriptedPeer.h"

namespace zem::devsim {

ScriptedPeer& ScriptedPeer::Expect(std::string ABytes) {
  std::lock_guard lock(FLock);
  FSteps.push_back({std::move(ABytes), {}});
  return *this;
}

ScriptedPeer& ScriptedPeer::Answer(std::string ABytes, ms ADelay) {
  std::lock_guard lock(FLock);
  // Answer before any Expect makes a step with an empty Expect, which find matches at offset 0 on
  // the next Receive or Tick.
  if (FSteps.empty()) FSteps.push_back({});
  FSteps.back().Pieces.push_back({ADelay, std::move(ABytes), false});
  return *this;
}

ScriptedPeer& ScriptedPeer::AnswerSplit(const std::string& ABytes, size_t APieceSize, ms AGap) {
  if (APieceSize == 0) APieceSize = 1;
  // "ABCDE" in pieces of 2 gives "AB" at once, "CD" after AGap and "E" after another AGap; no lock
  // here, since Answer locks each time.
  for (size_t i = 0; i < ABytes.size(); i += APieceSize) Answer(ABytes.substr(i, APieceSize), i == 0 ? ms(0) : AGap);
  return *this;
}

ScriptedPeer& ScriptedPeer::HangUpAfter(ms ADelay) {
  std::lock_guard lock(FLock);
  if (FSteps.empty()) FSteps.push_back({});
  FSteps.back().Pieces.push_back({ADelay, {}, true});
  return *this;
}

void ScriptedPeer::SetSpeed(uint32_t ASpeed) {
  std::lock_guard lock(FLock);
  FSpeed = ASpeed;
}

uint32_t ScriptedPeer::DeviceSpeed() const {
  std::lock_guard lock(FLock);
  return FSpeed;
}

std::vector<std::string> ScriptedPeer::Matched() const {
  std::lock_guard lock(FLock);
  return FMatched;
}

std::string ScriptedPeer::Heard() const {
  std::lock_guard lock(FLock);
  return FHeard;
}

size_t ScriptedPeer::StepsLeft() const {
  std::lock_guard lock(FLock);
  return FSteps.size();
}

void ScriptedPeer::Receive(std::string_view ABytes, Line& ALine) {
  std::lock_guard lock(FLock);
  FHeard.append(ABytes);
  FInput.append(ABytes);
  Match(ALine);
  SendDue(ALine);
}

void ScriptedPeer::Tick(Line& ALine) {
  std::lock_guard lock(FLock);
  Match(ALine);
  SendDue(ALine);
}

void ScriptedPeer::Match(Line& ALine) {
  // One step at a time; the next step waits until the previous answer has
  // been scheduled.
  while (!FSteps.empty()) {
    Step& s = FSteps.front();
    const size_t at = FInput.find(s.Expect);
    if (at == std::string::npos) return;
    // Input up to the end of the match is consumed, so those bytes cannot match a later step.
    FInput.erase(0, at + s.Expect.size());
    FMatched.push_back(s.Expect);
    // Times chain from the last queued piece, or from now when the queue is empty or its last
    // entry has passed: delays 0 and 50 ms on an empty queue give now and now + 50 ms.
    auto t = FDue.empty() ? std::chrono::steady_clock::now() : FDue.back().At;
    if (!FDue.empty() && t < std::chrono::steady_clock::now()) t = std::chrono::steady_clock::now();
    for (auto& p : s.Pieces) {
      t += p.Delay;
      FDue.push_back({t, std::move(p.Bytes), p.HangUp});
    }
    FSteps.pop_front();
  }
}

void ScriptedPeer::SendDue(Line& ALine) {
  const auto now = std::chrono::steady_clock::now();
  while (!FDue.empty() && FDue.front().At <= now) {
    Due d = std::move(FDue.front());
    FDue.pop_front();
    if (d.HangUp) {
      ALine.HangUp();
      // A hang-up drops the pieces still queued; steps not yet matched stay and can still match
      // later input.
      FDue.clear();
      return;
    }
    if (!d.Bytes.empty()) ALine.Send(d.Bytes);
  }
}

}  // namespace zem::devsim
