#pragma once

// A scripted peer: a device that plays a list of steps in order. Each step
// waits for an expected byte string in what the program sent (anything
// before it is skipped) and then plays its answer: pieces of bytes, each
// after its own delay (splits, garbage before a frame, several replies),
// silence (no pieces), or a hang-up. When the script is done the peer stays
// silent. Steps may be added while the transport runs.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/Device.h"

namespace zem::devsim {

class ScriptedPeer : public Device {
 public:
  using ms = std::chrono::milliseconds;

  explicit ScriptedPeer(uint32_t ASpeed = 0) : FSpeed(ASpeed) {}

  // Begins a step that waits for ABytes.
  ScriptedPeer& Expect(std::string ABytes);
  // Adds a piece to the current step's answer, sent ADelay after the
  // previous piece (or after the expected bytes arrived).
  ScriptedPeer& Answer(std::string ABytes, ms ADelay = ms(0));
  // Adds the bytes cut into pieces of APieceSize, AGap apart.
  ScriptedPeer& AnswerSplit(const std::string& ABytes, size_t APieceSize, ms AGap);
  // Hangs the line up ADelay after the previous piece.
  ScriptedPeer& HangUpAfter(ms ADelay = ms(0));

  void SetSpeed(uint32_t ASpeed);

  // What the peer has heard so far (the expected strings it matched, in
  // order) and everything it received.
  std::vector<std::string> Matched() const;
  std::string Heard() const;
  size_t StepsLeft() const;

  void Receive(std::string_view ABytes, Line& ALine) override;
  uint32_t DeviceSpeed() const override;
  void Tick(Line& ALine) override;

 private:
  struct Piece {
    ms Delay;
    std::string Bytes;
    bool HangUp = false;
  };
  struct Step {
    std::string Expect;
    std::vector<Piece> Pieces;
  };
  struct Due {
    std::chrono::steady_clock::time_point At;
    std::string Bytes;
    bool HangUp;
  };
  void Match(Line& ALine);
  void SendDue(Line& ALine);

  mutable std::mutex FLock;
  uint32_t FSpeed;
  std::deque<Step> FSteps;
  std::deque<Due> FDue;
  std::string FInput;
  std::string FHeard;
  std::vector<std::string> FMatched;
};

}  // namespace zem::devsim
