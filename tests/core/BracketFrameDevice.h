#pragma once

// A small device for the engine's tests: a request goes out as its text and
// CR LF; a reply is a frame "[" kind payload "]" anywhere in the received
// bytes (anything around it is noise). The last complete frame decides:
// R = OK, E = a device error (17), W = wrong device (18), P = intermediate
// (23), X = end the attempt (24).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Devices32.h"

namespace zem::test {

class BracketFrameDevice : public TDevice {
 public:
  std::vector<std::pair<uint32_t, int>> Blocks;  // ReadBlock/WriteBlock calls: address, count
  int FailBlock = -1;                            // index of the block call that fails
  // Called as each frame is built, just before it would leave.
  std::function<void()> OnBuildRequest;

 protected:
  std::string BuildRequest(const std::string& ARequest) override {
    if (OnBuildRequest) OnBuildRequest();
    return ARequest + "\r\n";
  }

  void CheckReply(std::string& ABuffer) override {
    const size_t close = ABuffer.rfind(']');
    if (close == std::string::npos) return;
    const size_t open = ABuffer.rfind('[', close);
    if (open == std::string::npos || open + 1 >= close) return;
    switch (ABuffer[open + 1]) {
      case 'R': SetResult(rcOK); break;
      case 'E': SetResult(rcExecutionError); break;
      case 'W': SetResult(rcWrongDeviceNumber); break;
      case 'P': SetResult(rcPartialOK); break;
      case 'X': SetResult(kEndAttemptCode, ""); break;
      default: break;
    }
  }

  // A whole answer is "[" R, E, W or X ... "]" (an intermediate reply is
  // not one).
  bool CountsAnswers() const override { return true; }
  bool FindAnswer(const std::string& ABuffer, size_t& AStart, size_t& AEnd) override {
    for (size_t open = ABuffer.find('['); open != std::string::npos; open = ABuffer.find('[', open + 1)) {
      if (open + 1 >= ABuffer.size() || std::string_view("REWX").find(ABuffer[open + 1]) == std::string_view::npos)
        continue;
      const size_t close = ABuffer.find(']', open);
      if (close == std::string::npos) return false;
      AStart = open;
      AEnd = close + 1;
      return true;
    }
    return false;
  }

  std::string ExtractReply(const std::string& ABuffer) override {
    const size_t close = ABuffer.rfind(']');
    const size_t open = close == std::string::npos ? std::string::npos : ABuffer.rfind('[', close);
    if (open == std::string::npos) return {};
    return ABuffer.substr(open + 2, close - open - 2);
  }

  void ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t, std::string& AData) override {
    Blocks.emplace_back(AAddress, ACount);
    if (static_cast<int>(Blocks.size()) - 1 == FailBlock) {
      SetResult(rcNoAnswer);
      return;
    }
    SetResult(rcOK);
    AData.assign(2 * static_cast<size_t>(ACount), 'A');
  }

  void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t) override {
    Blocks.emplace_back(AAddress, ACount);
    Written.push_back(AData);
    SetResult(static_cast<int>(Blocks.size()) - 1 == FailBlock ? rcNoAnswer : rcOK);
  }

 public:
  std::vector<std::string> Written;
};

// The same device whose answers name their request, as a sender number
// that CheckReply checks would: no request waits for late answers.
class NamedAnswerDevice : public BracketFrameDevice {
 protected:
  bool AnswersNameTheirRequest() const override { return true; }
};

}  // namespace zem::test
