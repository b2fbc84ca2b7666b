#pragma once

// A 7300.2 or 7300.2RC controller: its memories (RAM, EPROM and, on the RC,
// Flash), clock, archive records, adapter polls, version, self-test, work mode
// and logins, in both the ASCII and the packet framing. Each request is
// answered in the framing it came in.
//
// Tests configure it through the setters and read what it received; both are
// safe while a transport feeds it from its own thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devsim/Device.h"
#include "devsim/Faults.h"
#include "devsim/FrameInput.h"

namespace zem::devsim {

class ControllerDevice : public Device {
 public:
  enum class Model { k73002, k73002RC };

  // One request as the controller decoded it.
  struct Request {
    bool packet = false;   // came in the packet framing
    uint8_t deviceId = 0;
    uint8_t senderId = 0;
    uint8_t command = 0;
    std::string params;    // bytes after the command code
  };

  // Faults: the shared ones (Faults.h, counted as it says) and the
  // controller's own: wrongEcho counts memory reads down.
  struct Faults : ::zem::devsim::Faults {
    int wrongEcho = 0;  // memory reads answered with count - 1 as the echo
  };

  explicit ControllerDevice(Model model, uint8_t deviceId = 1);

  void Receive(std::string_view bytes, Line& line) override;
  // Sends the answers that the faults held back, once due.
  void Tick(Line& line) override;
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override;

  // Configuration.
  void SetDeviceId(uint8_t id);
  void SetFaults(const Faults& f);
  // Clock as seconds, minutes, hours, day, month, year (two digits), BCD
  // encoded on the wire.
  void SetClock(int sec, int min, int hour, int day, int month, int year);
  std::vector<int> Clock() const;
  void SetCurrentRecord(uint16_t n);
  void SetMaxRecords(uint16_t n);
  void SetFoundRecord(uint16_t n);
  void SetRecord(uint16_t n, std::string bytes);
  void SetPollReply(uint8_t adapter, std::string bytes);  // device data + adapter status
  void SetVersion(std::string sixChars);
  void SetSelfTest(std::string bytes);                    // 1 byte (7300.2) or 2 (RC)
  void SetWorkMode(uint8_t mode);
  // Replaces the reply (status and data) of one command code.
  void SetReplyOverride(uint8_t command, std::optional<std::string> statusAndData);
  void SetAnswerLogins(bool on);

  // The RC controller's archive bases ("83", "84", "85", "8D", "9B"): per
  // base its current and highest record number, the number a search finds,
  // its records and its descriptions by index (9 bytes each).
  struct RCBase {
    uint16_t current = 0, max = 0, found = 0;
    std::map<uint16_t, std::string> records;
    std::map<uint8_t, std::string> info;
  };
  void SetRCBase(uint8_t base, RCBase b);

  // Memories: 0 RAM, 1 Flash, 2 EPROM.
  void WriteMemory(int kind, uint32_t address, std::string_view bytes);
  std::string ReadMemory(int kind, uint32_t address, size_t count) const;

  // What arrived.
  std::vector<Request> Requests() const;
  std::string Password() const;  // as last set with "FA"
  void ClearRequests();

 private:
  void HandleFrame(const Request& r, Line& line);
  std::string Answer(const Request& r, bool& answer);
  // The RC archive commands (ControllerArchives.cpp); empty when the command
  // is not one of them.
  std::string AnswerRCArchive(const Request& r);
  void SendReply(const Request& r, uint8_t status, const std::string& data, Line& line);
  std::vector<uint8_t>* Memory(int kind);
  const std::vector<uint8_t>* Memory(int kind) const;
  std::string MemRead(int kind, uint32_t address, size_t count) const;
  bool MemWrite(int kind, uint32_t address, std::string_view bytes);

  mutable std::mutex mu_;
  HeldAnswers held_;  // answers the faults hold back (a lock of its own)
  Model model_;
  uint8_t deviceId_;
  FrameInput input_{65536, true};  // a flood of garbage is dropped, not kept
  Faults faults_;
  std::vector<uint8_t> ram_, eprom_, flash_;
  int clock_[6] = {0, 0, 12, 1, 1, 24};
  uint16_t currentRecord_ = 0, maxRecords_ = 0, foundRecord_ = 0;
  std::map<uint16_t, std::string> records_;
  std::map<uint8_t, std::string> polls_;
  std::string version_ = "01.05a";
  std::string selfTest_;
  uint8_t workMode_ = 0;
  std::map<uint8_t, std::string> overrides_;
  bool answerLogins_ = true;
  std::string password_;
  std::vector<Request> requests_;
  std::map<uint8_t, RCBase> rcBases_;
};

}  // namespace zem::devsim
