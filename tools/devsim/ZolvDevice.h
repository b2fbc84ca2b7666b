#pragma once

// A ZOLV device: its main program and its boot loader, each listening only
// at its own line speed, in the packet framing.
//
// Main program: "2B" (mode), "0A" (version), "F803" (signature), "F804" +
// signature (start the loader at the present speed). Boot loader: "2B"
// (mode 0xBB), "E4" (loader version), "EA" (go on at 57600 after the
// answer), "E0" (begin, with the trailer), "E1" (one block of up to 128
// bytes), "E5" (station record), "E2" (end), "E3" (reset into the main
// program, no answer). A command the running program does not know gets
// status 1.
//
// Tests configure it through the setters and read what it received; both
// are safe while a transport feeds it from its own thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devsim/Device.h"
#include "devsim/Faults.h"
#include "devsim/FrameInput.h"

namespace zem::devsim {

class ZolvDevice : public Device {
 public:
  static constexpr uint8_t kLoaderMode = 0xBB;
  static constexpr uint32_t kHighSpeed = 57600;
  static constexpr size_t kImageSize = 32768;

  // Faults: the shared ones (Faults.h) and the device's own.
  struct Faults : ::zem::devsim::Faults {
    int failBlock = -1;             // this block's "E1" is answered with blockStatus
    uint8_t blockStatus = 6;
    std::map<uint8_t, uint8_t> commandStatus;  // command code -> status of its answer
    std::optional<std::string> modeData;  // data bytes of the "2B" answer instead of the mode
  };

  // One request as the device decoded it.
  struct Request {
    bool loader = false;  // the loader was running when it came
    uint8_t command = 0;
    std::string params;   // bytes after the command code
    // When the bytes that completed it came (before any line pacing), and
    // when its answer was handed to the line (unset when none was): the
    // time from one answer to the next request is the program's share.
    std::chrono::steady_clock::time_point arrived{};
    std::chrono::steady_clock::time_point answered{};
  };

  explicit ZolvDevice(uint32_t mainSpeed = 57600, bool loaderRunning = false);

  void Receive(std::string_view bytes, Line& line) override;
  // Sends the answers that the faults held back, once due.
  void Tick(Line& line) override;
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override;
  uint32_t DeviceSpeed() const override;

  void SetFaults(const Faults& f);
  void SetMainMode(uint8_t mode);
  void SetMainVersion(std::string text);
  void SetLoaderVersion(std::string text);
  void SetSignature(std::string bytes);
  // Times both directions of the line at the program's speed (10 bits a
  // byte) inside the device: each piece of input is taken only after its
  // wire time, and each answer goes out whole once its own wire time has
  // passed, so the program sees every frame complete when a real line would
  // deliver its last byte (benchmarks; use an unpaced transport with it).
  void SetPaceLine(bool on);
  // Bytes received from and sent to the program.
  uint64_t BytesIn() const;
  uint64_t BytesOut() const;
  // Starts the loader at this speed (as after "F804").
  void StartLoader(uint32_t speed);

  bool LoaderRunning() const;
  // Distinct blocks stored since the last "E0".
  int BlocksStored() const;
  // The image as the blocks left it (0xFF where none came).
  std::string Image() const;
  std::string Trailer() const;
  std::string Station() const;  // the station record as received
  std::string StationTime() const;  // its 12 date and time digits
  int Resets() const;
  bool UpdateEnded() const;  // "E2" answered since the last "E0"
  // All 256 blocks came since the last "E0", the image (32768 bytes) equals
  // the file's first 32768 bytes and the trailer equals the rest of it.
  bool ImageMatchesFile(const std::string& path) const;
  std::vector<Request> Requests() const;
  void ClearRequests();

  // Called (on the transport's thread) after each "E3" reset.
  std::function<void()> OnReset;

 private:
  void Handle(const Request& r, uint8_t senderId, Line& line);

  mutable std::mutex mu_;
  HeldAnswers held_;  // answers the faults hold back (a lock of its own)
  FrameInput input_{8192, false};
  Faults faults_;
  uint32_t mainSpeed_;
  uint32_t loaderSpeed_;
  bool loader_;
  uint8_t mainMode_ = 0x01;
  std::string mainVersion_ = "ZOLV-M 3.14";
  std::string loaderVersion_ = "BL 2.07";
  std::string signature_ = std::string("\x5A\x4F\x4C\x56", 4);
  std::string image_;
  std::vector<bool> stored_;
  std::string trailer_;
  std::string station_;
  std::string stationTime_;
  bool begun_ = false;
  bool ended_ = false;
  int resets_ = 0;
  std::vector<Request> requests_;
  bool paceLine_ = false;
  std::chrono::steady_clock::time_point lineFreeAt_{};  // transport thread only
  uint64_t bytesIn_ = 0;
  uint64_t bytesOut_ = 0;
};

}  // namespace zem::devsim
