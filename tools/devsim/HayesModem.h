#pragma once

// A Hayes modem in front of another simulated device. In command mode it
// answers AT commands line by line (CR ends a line): "ATD..." dials and, after
// the dial delay, answers with the configured dial answer ("CONNECT 9600",
// "BUSY", "NO CARRIER", "ERROR", ... or nothing at all); any byte that
// arrives while dialling aborts the call with "NO CARRIER". "ATH" hangs up,
// "ATO" returns on line, every other "AT" command answers "OK", anything
// else "ERROR". After CONNECT the bytes go to the device behind and its
// answers come back, until "+++" framed by the guard time of silence puts the
// modem in command mode ("OK"). When the device behind hangs up, the modem
// reports "NO CARRIER". A new connection of a socket transport finds the
// modem idle, in command mode.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "devsim/Device.h"
#include "devsim/SocketTransport.h"

namespace zem::devsim {

class HayesModem : public Device, public ConnectionAware {
 public:
  explicit HayesModem(Device& inner);

  // Settings; safe to change from any thread.
  void SetDialAnswer(const std::string& answer);  // empty: the modem stays silent
  void SetDialDelay(std::chrono::milliseconds delay);
  void SetGuardTime(std::chrono::milliseconds guard);
  void SetEcho(bool on);

  // What happened; safe to read from any thread.
  bool Connected() const;
  bool OnLine() const;             // connected and in data mode
  std::string LastNumber() const;  // the number of the last "ATD", prefix letter stripped
  int HangUps() const;             // "ATH" commands that ended a connection
  std::string Commands() const;    // every command line received, each followed by "\n"

  void Connected(Line& line) override;
  void Receive(std::string_view bytes, Line& line) override;
  void Tick(Line& line) override;
  // The device behind's, while on line (only then is it ticked).
  std::optional<std::chrono::steady_clock::time_point> NextDue() const override;

 private:
  class DataLine;
  using Clock = std::chrono::steady_clock;

  void CommandByte(char c, Line& line);
  void Execute(const std::string& cmd, Line& line);
  void Answer(Line& line, const std::string& text);
  void DataBytes(std::string_view bytes, Line& line);

  Device& inner_;
  mutable std::mutex mu_;
  // settings
  std::string dialAnswer_ = "CONNECT 9600";
  std::chrono::milliseconds dialDelay_{20};
  std::chrono::milliseconds guard_{1000};
  bool echo_ = false;
  // state
  bool connected_ = false;
  bool onLine_ = false;
  bool dialling_ = false;
  Clock::time_point dialDone_{};
  std::string lineBuf_;
  std::string lastNumber_;
  std::string commands_;
  int hangUps_ = 0;
  Clock::time_point lastData_{};
  int pluses_ = 0;             // "+" seen after a guard time of silence
  Clock::time_point plusAt_{};
};

}  // namespace zem::devsim
