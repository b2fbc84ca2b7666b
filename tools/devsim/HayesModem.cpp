/*
 * Simulates a Hayes-style modem in front of an inner device. In command mode it echoes characters
 * and collects them into AT command lines; once on line it hands data bytes to the inner device
 * through a DataLine. A dial finishes in Tick after the dial delay with the configured dial
 * answer, and an answer that starts with CONNECT puts the modem on line. Three pluses, with a
 * guard time of quiet before and after them, return the modem to command mode and keep the
 * carrier, so ATO resumes and ATH drops it. mu_ stays held while the inner device runs.
 */
#include "devsim/HayesModem.h"

#include <algorithm>
#include <cctype>

namespace zem::devsim {

// The line the device behind the modem sees: its answers reach the program
// only while the modem is on line; its hang-up drops the carrier.
class HayesModem::DataLine : public Line {
 public:
  DataLine(HayesModem& modem, Line& outer) : modem_(modem), outer_(outer) {}
  void Send(std::string_view bytes) override {
    // While the modem is in command mode, the inner device's answers are dropped.
    if (modem_.onLine_) outer_.Send(bytes);
  }
  // Only records the hang-up; after the inner call returns, the caller drops the carrier and
  // answers NO CARRIER.
  void HangUp() override { hungUp_ = true; }
  uint32_t ProgramSpeed() const override { return outer_.ProgramSpeed(); }
  std::chrono::steady_clock::time_point LineNow() const override { return outer_.LineNow(); }
  bool HungUp() const { return hungUp_; }

 private:
  HayesModem& modem_;
  Line& outer_;
  bool hungUp_ = false;
};

HayesModem::HayesModem(Device& inner) : inner_(inner) {}

void HayesModem::SetDialAnswer(const std::string& answer) {
  std::lock_guard lk(mu_);
  dialAnswer_ = answer;
}

void HayesModem::SetDialDelay(std::chrono::milliseconds delay) {
  std::lock_guard lk(mu_);
  dialDelay_ = delay;
}

void HayesModem::SetGuardTime(std::chrono::milliseconds guard) {
  std::lock_guard lk(mu_);
  guard_ = guard;
}

void HayesModem::SetEcho(bool on) {
  std::lock_guard lk(mu_);
  echo_ = on;
}

bool HayesModem::Connected() const {
  std::lock_guard lk(mu_);
  return connected_;
}

bool HayesModem::OnLine() const {
  std::lock_guard lk(mu_);
  return onLine_;
}

std::string HayesModem::LastNumber() const {
  std::lock_guard lk(mu_);
  return lastNumber_;
}

int HayesModem::HangUps() const {
  std::lock_guard lk(mu_);
  return hangUps_;
}

std::string HayesModem::Commands() const {
  std::lock_guard lk(mu_);
  return commands_;
}

void HayesModem::Connected(Line& line) {
  std::lock_guard lk(mu_);
  connected_ = onLine_ = dialling_ = false;
  lineBuf_.clear();
  pluses_ = 0;
  if (auto* aware = dynamic_cast<ConnectionAware*>(&inner_)) aware->Connected(line);
}

void HayesModem::Answer(Line& line, const std::string& text) { line.Send("\r\n" + text + "\r\n"); }

void HayesModem::Receive(std::string_view bytes, Line& line) {
  std::lock_guard lk(mu_);
  size_t i = 0;
  while (i < bytes.size() && !onLine_) CommandByte(bytes[i++], line);
  if (i < bytes.size()) DataBytes(bytes.substr(i), line);
}

void HayesModem::CommandByte(char c, Line& line) {
  if (dialling_) {
    // The line feed after the dial command's CR is ignored; any other byte ends the call attempt.
    if (c == '\n') return;
    // A key pressed while the modem dials ends the call attempt.
    dialling_ = false;
    Answer(line, "NO CARRIER");
    return;
  }
  if (echo_) line.Send(std::string_view(&c, 1));
  if (c == '\r') {
    std::string cmd;
    std::swap(cmd, lineBuf_);
    if (!cmd.empty()) Execute(cmd, line);
  } else if (c != '\n' && lineBuf_.size() < 256) {
    lineBuf_ += c;
  }
}

void HayesModem::Execute(const std::string& cmd, Line& line) {
  commands_ += cmd + "\n";
  std::string up = cmd;
  std::transform(up.begin(), up.end(), up.begin(), [](unsigned char ch) { return std::toupper(ch); });
  if (up.rfind("AT", 0) != 0) {
    Answer(line, "ERROR");
    return;
  }
  std::string rest = up.substr(2);
  if (!rest.empty() && rest[0] == 'D') {
    if (connected_) {
      Answer(line, "ERROR");
      return;
    }
    // The number comes from the original text, so it keeps its case; index 3 skips "ATD", so
    // "ATDT123" gives "123".
    std::string number = cmd.substr(3);
    if (!number.empty() && (number[0] == 'P' || number[0] == 'T' || number[0] == 'p' || number[0] == 't'))
      number.erase(0, 1);
    lastNumber_ = number;
    dialling_ = true;
    dialDone_ = Clock::now() + dialDelay_;
    return;
  }
  // ATH without a carrier still answers OK but does not count a hang-up.
  if (rest == "H" || rest == "H0") {
    if (connected_) {
      connected_ = false;
      onLine_ = false;
      ++hangUps_;
    }
    Answer(line, "OK");
    return;
  }
  if (rest == "O" || rest == "O0") {
    if (!connected_) {
      Answer(line, "NO CARRIER");
      return;
    }
    Answer(line, "CONNECT");
    onLine_ = true;
    lastData_ = Clock::now();
    return;
  }
  // Any other AT command is answered OK and does nothing.
  Answer(line, "OK");
}

void HayesModem::DataBytes(std::string_view bytes, Line& line) {
  auto now = Clock::now();
  bool allPlus = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '+'; });
  std::string data;
  if (pluses_ > 0) {
    // Pluses gather across pieces up to three: "+" then "++" gives three, but a fourth plus or any
    // other byte turns the gathered pluses into data.
    if (allPlus && pluses_ + bytes.size() <= 3) {
      pluses_ += static_cast<int>(bytes.size());
      plusAt_ = now;
      return;
    }
    // Not an escape after all: the pluses were data.
    data.assign(static_cast<size_t>(pluses_), '+');
    pluses_ = 0;
  } else if (allPlus && bytes.size() <= 3 && now - lastData_ >= guard_) {
    pluses_ = static_cast<int>(bytes.size());
    plusAt_ = now;
    return;
  }
  data.append(bytes);
  lastData_ = now;
  DataLine dl(*this, line);
  // Any pluses given up on are sent ahead of this piece's bytes.
  inner_.Receive(data, dl);
  if (dl.HungUp()) {
    connected_ = false;
    onLine_ = false;
    Answer(line, "NO CARRIER");
  }
}

void HayesModem::Tick(Line& line) {
  std::lock_guard lk(mu_);
  auto now = Clock::now();
  if (dialling_ && now >= dialDone_) {
    dialling_ = false;
    if (!dialAnswer_.empty()) {
      Answer(line, dialAnswer_);
      if (dialAnswer_.rfind("CONNECT", 0) == 0) {
        connected_ = true;
        onLine_ = true;
        lastData_ = now;
        pluses_ = 0;
      }
    }
  }
  // Once the pluses have had a guard time with nothing after them, three mean an escape; fewer
  // were data and go to the inner device.
  if (onLine_ && pluses_ > 0 && now - plusAt_ >= guard_) {
    if (pluses_ == 3) {
      pluses_ = 0;
      onLine_ = false;
      Answer(line, "OK");
    } else {
      std::string data(static_cast<size_t>(pluses_), '+');
      pluses_ = 0;
      lastData_ = now;
      DataLine dl(*this, line);
      inner_.Receive(data, dl);
    }
  }
  if (onLine_) {
    DataLine dl(*this, line);
    inner_.Tick(dl);
    if (dl.HungUp()) {
      connected_ = false;
      onLine_ = false;
      Answer(line, "NO CARRIER");
    }
  }
}

std::optional<std::chrono::steady_clock::time_point> HayesModem::NextDue() const {
  std::lock_guard lk(mu_);
  // While off line, neither the inner device's due time is reported nor its Tick called, so its
  // held answers wait.
  if (!onLine_) return std::nullopt;
  return inner_.NextDue();
}

}  // namespace zem::devsim
