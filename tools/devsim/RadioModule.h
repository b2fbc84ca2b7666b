#pragma once

// A radio module (or GPRS modem module): its configuration area with the
// announced size, its raw EEPROM (the restarts-per-day byte at 928), version,
// service mode and restart, answering the memory-area command "40" in the
// framing each request came in (ESC-framed packets or ASCII).
//
// Tests configure it through the setters and read what it received; both are
// safe while a transport feeds it from its own thread.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devsim/Device.h"
#include "devsim/Faults.h"
#include "devsim/FrameInput.h"

namespace zem::devsim {

class RadioModule : public Device {
 public:
  // One request as the module decoded it.
  struct Request {
    bool packet = false;
    uint8_t address = 0;
    uint8_t function = 0;
    std::string command;  // bytes after address and function code
  };

  // Faults: the shared ones (Faults.h; the module's answers carry no
  // sender id, so there is no stale copy) and the module's own, each applied
  // to the next answers and counted down.
  struct Faults : ::zem::devsim::Faults {
    int shortData = 0;       // reads answered with one data byte too few
    int extraData = 0;       // reads (the size too) answered with one byte too many
    bool zeroRuns = false;   // packet answers shorten zero runs to ESC k
    // Every read of the raw EEPROM answered with this error (a module that
    // refuses them: 80 access denied, 81 not supported); it never runs out.
    std::optional<uint8_t> refuseEEPROMReads;
  };

  static constexpr size_t kEEPROMSize = 4096;
  static constexpr uint32_t kRestartsPerDayAddress = 928;

  explicit RadioModule(uint8_t address = 1);

  void Receive(std::string_view bytes, Line& line) override;
  // Sends the answers that the faults held back, once due.
  void Tick(Line& line) override;
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override;
  uint32_t DeviceSpeed() const override;

  // Configuration.
  void SetAddress(uint8_t address);
  void SetFaults(const Faults& f);
  void SetSpeed(uint32_t bitsPerSecond);  // 0: any
  void SetVersion(std::string oemBytes);
  // The configuration area and its announced size.
  void SetConfigImage(std::string image);
  std::string ConfigImage() const;
  void WriteEEPROM(uint32_t address, std::string_view bytes);
  std::string ReadEEPROM(uint32_t address, size_t count) const;

  // State.
  bool InServiceMode() const;
  int Restarts() const;
  std::vector<Request> Requests() const;
  void ClearRequests();

 private:
  void Handle(const Request& r, Line& line);
  // False: no answer at all.
  bool Answer(const Request& r, uint8_t& result, std::string& data);
  void SendAnswer(const Request& r, uint8_t result, const std::string& data, Line& line);

  mutable std::mutex mu_;
  HeldAnswers held_;  // answers the faults hold back (a lock of its own)
  uint8_t address_;
  uint32_t speed_ = 0;
  FrameInput input_{16384, true};
  Faults faults_;
  std::string config_;
  std::vector<uint8_t> eeprom_;
  std::string version_ = "RM6150 v1.0";
  bool serviceMode_ = false;
  int restarts_ = 0;
  std::vector<Request> requests_;
};

}  // namespace zem::devsim
