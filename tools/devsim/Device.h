#pragma once

// The device simulator plays the devices on the far end of a line. A Device is
// one simulated device (a scripted peer, a ZOLV device, a radio module, a
// controller, a Hayes modem in front of another device); a transport (a
// pseudo-terminal, a TCP or UDP loopback socket, or an in-process pipe) feeds
// it the bytes the program sends and carries back what it answers.
//
// Transports call a Device from their own thread, one call at a time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zem::devsim {

// What a device can do to the line while handling input.
class Line {
 public:
  virtual ~Line() = default;
  // Queue bytes to the program. Transports that pace at the line rate send
  // them at the current speed; others at once.
  virtual void Send(std::string_view bytes) = 0;
  // Drop the connection (a socket closes, a pseudo-terminal hangs up).
  virtual void HangUp() = 0;
  // The speed the program has set on the line (bits per second); 0 where the
  // transport has no speed (sockets, in process).
  virtual uint32_t ProgramSpeed() const = 0;
  // The time on the line, which a device's timed answers go by: the steady
  // clock, or a test line's own (one whose time moves only as the program
  // waits, so that a loaded machine cannot shift an answer against the
  // program's time-outs).
  virtual std::chrono::steady_clock::time_point LineNow() const { return std::chrono::steady_clock::now(); }
};

class Device {
 public:
  virtual ~Device() = default;
  // Bytes that arrived from the program, in whatever pieces the line gave.
  virtual void Receive(std::string_view bytes, Line& line) = 0;
  // The speed this device listens at right now; a pseudo-terminal transport
  // hands bytes to the device only when the program's speed equals it.
  // 0 means any speed.
  virtual uint32_t DeviceSpeed() const { return 0; }
  // Called by the transport roughly every 10 ms, for devices that act on
  // their own (delayed answers, restarts), and as soon as NextDue comes.
  // Default: nothing.
  virtual void Tick(Line& line) { (void)line; }
  // When the device wants its next Tick sooner than the regular one (an
  // answer held back falls due), so that a timed answer leaves within about
  // a millisecond of its time; none: the regular tick will do. A Tick at or
  // after that time does what was due, so the next one reported is later.
  // Default: none.
  virtual std::optional<std::chrono::steady_clock::time_point> NextDue() const { return std::nullopt; }
};

// How long a transport may wait for input before it ticks the device: until
// the regular tick or the device's NextDue, whichever is first (zero when
// it has passed), for ppoll.
inline timespec TickWait(const Device& device, std::chrono::steady_clock::time_point regular) {
  std::chrono::steady_clock::time_point at = regular;
  if (const auto due = device.NextDue(); due && *due < at) at = *due;
  const auto ns = std::max(std::chrono::nanoseconds(0),
                           std::chrono::duration_cast<std::chrono::nanoseconds>(at - std::chrono::steady_clock::now()));
  return {static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)};
}

}  // namespace zem::devsim
