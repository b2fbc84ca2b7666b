#pragma once

// A minimal device class of the engine: a request goes out as its text and
// CR, and the reply is everything up to the first CR.

#include <string>

#include "core/Devices32.h"

namespace zem::test {

class CrLineDevice : public TDevice {
 protected:
  void ReadBlock(uint32_t, uint8_t, uint8_t, std::string&) override {}
  void WriteBlock(uint32_t, const std::string&, uint8_t, uint8_t) override {}
  std::string BuildRequest(const std::string& ARequest) override { return ARequest + "\r"; }
  std::string ExtractReply(const std::string& ABuffer) override { return ABuffer.substr(0, ABuffer.find('\r')); }
  void CheckReply(std::string& ABuffer) override {
    if (ABuffer.find('\r') != std::string::npos) SetResult(rcOK);
  }
};

}  // namespace zem::test
