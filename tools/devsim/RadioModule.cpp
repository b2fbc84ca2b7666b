/*
 * Simulates a radio module that answers each request in the framing it came in. Receive splits the
 * input into frames under mu_, checks and decodes them, then passes them to Handle once the lock
 * is released. Handle logs the request, filters by address, lets the faults swallow it and has
 * Answer work out result and data. SendAnswer builds the frame copies FrameAnswer asks for and
 * gives them to held_, which sends them now or on a later Tick.
 */
#include "devsim/RadioModule.h"

#include <cstdio>

#include "core/HexText.h"
#include "core/PacketFrame.h"

namespace zem::devsim {

namespace {


// Decodes the packet that starts at text[0] (its ESC 01). Returns the bytes
// consumed, 0 while the end marker has not arrived.
size_t DecodePacket(std::string_view text, std::string& out) {
  out.clear();
  bool esc = false;
  // Starts at 2 to skip the leading ESC 01. After an ESC, 00 ends the packet, 01 is skipped, a
  // second ESC stands for one ESC byte, and any other value k for k zero bytes, so ESC 05 becomes
  // five NULs.
  for (size_t i = 2; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (!esc) {
      if (b == 0x1B) esc = true;
      else out.push_back(static_cast<char>(b));
      continue;
    }
    esc = false;
    if (b == 0x00) return i + 1;
    if (b == 0x01) continue;
    if (b == 0x1B) out.push_back('\x1B');
    else out.append(b, '\0');
  }
  return 0;
}

}  // namespace

RadioModule::RadioModule(uint8_t address) : address_(address), eeprom_(kEEPROMSize, 0xFF) {
  // The EEPROM starts filled with 0xFF except the restarts-per-day byte, which starts at 1.
  eeprom_[kRestartsPerDayAddress] = 1;
}

uint32_t RadioModule::DeviceSpeed() const {
  std::lock_guard l(mu_);
  return speed_;
}

void RadioModule::SetAddress(uint8_t address) {
  std::lock_guard l(mu_);
  address_ = address;
}

void RadioModule::SetFaults(const Faults& f) {
  std::lock_guard l(mu_);
  faults_ = f;
}

void RadioModule::SetSpeed(uint32_t bitsPerSecond) {
  std::lock_guard l(mu_);
  speed_ = bitsPerSecond;
}

void RadioModule::SetVersion(std::string oemBytes) {
  std::lock_guard l(mu_);
  version_ = std::move(oemBytes);
}

void RadioModule::SetConfigImage(std::string image) {
  std::lock_guard l(mu_);
  config_ = std::move(image);
}

std::string RadioModule::ConfigImage() const {
  std::lock_guard l(mu_);
  return config_;
}

void RadioModule::WriteEEPROM(uint32_t address, std::string_view bytes) {
  std::lock_guard l(mu_);
  // Bytes past the end of the EEPROM are dropped without error; ReadEEPROM likewise returns fewer
  // bytes than count.
  for (size_t i = 0; i < bytes.size() && address + i < eeprom_.size(); ++i)
    eeprom_[address + i] = static_cast<uint8_t>(bytes[i]);
}

std::string RadioModule::ReadEEPROM(uint32_t address, size_t count) const {
  std::lock_guard l(mu_);
  std::string out;
  for (size_t i = 0; i < count && address + i < eeprom_.size(); ++i)
    out.push_back(static_cast<char>(eeprom_[address + i]));
  return out;
}

bool RadioModule::InServiceMode() const {
  std::lock_guard l(mu_);
  return serviceMode_;
}

int RadioModule::Restarts() const {
  std::lock_guard l(mu_);
  return restarts_;
}

std::vector<RadioModule::Request> RadioModule::Requests() const {
  std::lock_guard l(mu_);
  return requests_;
}

void RadioModule::ClearRequests() {
  std::lock_guard l(mu_);
  requests_.clear();
}

void RadioModule::Receive(std::string_view bytes, Line& line) {
  std::vector<Request> found;
  {
    std::lock_guard l(mu_);
    for (const FrameInput::Frame& f : input_.Take(bytes)) {
      if (f.packet) {
        std::string body;
        DecodePacket(f.text, body);
        // The body is address, function, command and check byte; the check computed over the whole
        // body, its own byte included, must come to 0, and the command is what lies between.
        if (body.size() < 3 || PacketCheckByte(body) != 0) continue;  // damaged: ignored
        found.push_back({true, static_cast<uint8_t>(body[0]), static_cast<uint8_t>(body[1]),
                         body.substr(2, body.size() - 3)});
      } else {
        const std::string text = f.text.substr(1);
        const size_t bang = text.find('!');
        // The hex text before '!' must hold whole byte pairs, at least address and function, and
        // two checksum digits must follow the '!'.
        if (bang == std::string::npos || bang % 2 || bang < 4 || bang + 3 > text.size()) continue;
        const int check = HexPairValue(text, bang + 1);
        if (check < 0 || FrameChecksum(text, bang / 2) != check) continue;
        const std::string raw = HexToBytesLoose(text.substr(0, bang));
        found.push_back({false, static_cast<uint8_t>(raw[0]), static_cast<uint8_t>(raw[1]), raw.substr(2)});
      }
    }
  }
  // Handled after the lock is left, since Handle and SendAnswer take mu_ themselves and std::mutex
  // is not recursive.
  for (const auto& r : found) Handle(r, line);
}

void RadioModule::Handle(const Request& r, Line& line) {
  uint8_t result = 0;
  std::string data;
  {
    std::lock_guard l(mu_);
    // Every decoded request is logged, also one meant for another address or swallowed by a fault;
    // address 255 is taken as well as the module's own.
    requests_.push_back(r);
    if (r.address != address_ && r.address != 255) return;
    if (TakeRequest(faults_, held_, line)) return;
    if (!Answer(r, result, data)) return;
    ApplyStatus(faults_, result, data);
  }
  SendAnswer(r, result, data, line);
}

// Called under the lock.
bool RadioModule::Answer(const Request& r, uint8_t& result, std::string& data) {
  const std::string& c = r.command;
  result = 0;
  data.clear();
  if (c == "\x15\x01") {
    data = version_;
    return true;
  }
  if (c == "\x1B") {
    serviceMode_ = true;
    return true;
  }
  if (c == "\xE3") {
    ++restarts_;
    serviceMode_ = false;
    return false;  // a restart is never answered
  }
  if (c.empty() || static_cast<uint8_t>(c[0]) != 0x40) {
    result = 3;  // unknown command
    return true;
  }
  // A "40" command needs eight bytes: 40, type, op, a four-byte little-endian address and a
  // one-byte count, so at most 255 bytes move per request; a write's payload follows.
  if (c.size() < 8) {
    result = 2;
    return true;
  }
  const uint8_t type = static_cast<uint8_t>(c[1]);
  const uint8_t op = static_cast<uint8_t>(c[2]);
  uint32_t address = 0;
  // Little-endian: bytes A0 03 00 00 give address 928, the restarts-per-day byte.
  for (int i = 0; i < 4; ++i) address |= static_cast<uint32_t>(static_cast<uint8_t>(c[3 + i])) << (8 * i);
  const uint32_t count = static_cast<uint8_t>(c[7]);
  const std::string payload = c.substr(8);
  if (op != 0 && op != 1) {
    result = 81;
    return true;
  }
  const bool read = op == 0;
  // One byte too many: the program must not take it for part of the data.
  auto extra = [&] {
    if (read && faults_.extraData > 0) {
      --faults_.extraData;
      data.push_back('\x5A');
    }
  };
  if (type == 1) {  // configuration size
    if (read) {
      // The size goes out as two little-endian bytes: 300 gives 2C 01.
      data = {static_cast<char>(config_.size() & 0xFF), static_cast<char>((config_.size() >> 8) & 0xFF)};
      extra();
    } else if (payload.size() == 2) {
      // Writing the size resizes the area, cutting it or padding it with NULs.
      config_.resize(static_cast<uint8_t>(payload[0]) | (static_cast<uint8_t>(payload[1]) << 8), '\0');
    } else {
      result = 2;
    }
    return true;
  }
  if (type != 0 && type != 133) {
    result = 81;
    return true;
  }
  if (read && type == 133 && faults_.refuseEEPROMReads) {
    result = *faults_.refuseEEPROMReads;
    return true;
  }
  // Type 0 addresses the configuration area, 133 the EEPROM; the sum is taken in 64 bits so an
  // address near 2^32 cannot wrap past the check, and a write's payload must be exactly count
  // bytes.
  const size_t limit = type == 0 ? config_.size() : eeprom_.size();
  if (static_cast<uint64_t>(address) + count > limit || (!read && payload.size() != count)) {
    result = 2;
    return true;
  }
  if (read) {
    for (uint32_t i = 0; i < count; ++i)
      data.push_back(type == 0 ? config_[address + i] : static_cast<char>(eeprom_[address + i]));
    // The short fault drops the last byte before the extra fault may add one, so both together
    // keep the length but end with a wrong byte: "abc" becomes "ab\x5A".
    if (faults_.shortData > 0 && !data.empty()) {
      --faults_.shortData;
      data.pop_back();
    }
    extra();
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      if (type == 0) config_[address + i] = payload[i];
      else eeprom_[address + i] = static_cast<uint8_t>(payload[i]);
    }
  }
  return true;
}

void RadioModule::SendAnswer(const Request& r, uint8_t result, const std::string& data, Line& line) {
  Outgoing out;
  {
    std::lock_guard l(mu_);
    const uint8_t address = address_;
    const bool zeroRuns = faults_.zeroRuns;
    out = FrameAnswer(faults_, [&](AnswerCopy copy) -> std::string {
      if (copy == AnswerCopy::kStale) return {};  // no sender id to be stale
      // The foreign copy claims address + 1 as sender, which wraps 255 to 0.
      const uint8_t from = copy == AnswerCopy::kForeign ? static_cast<uint8_t>(address + 1) : address;
      const bool badCheck = copy == AnswerCopy::kBadCheck;
      std::string body{static_cast<char>(r.function), static_cast<char>(from), static_cast<char>(result)};
      body += data;
      if (r.packet) {
        if (badCheck) {
          // The bad copy's check byte is XORed with 0x5A so it cannot match, and the frame is
          // assembled here instead of by BuildPacketFrame.
          body.push_back(static_cast<char>(PacketCheckByte(body) ^ 0x5A));
          return "\x1B\x01" + PacketEscape(body) + std::string("\x1B\x00", 2);
        }
        return zeroRuns ? BuildPacketFrameZeroRuns(body) : BuildPacketFrame(body);
      }
      // Function and sender go in as arguments, result and data as hex; the bad copy adds 1 to the
      // checksum after the last '!'.
      std::string text = BuildAsciiFrame(r.function, from, BytesToHexUpper(body.substr(2)));
      if (badCheck) {
        const size_t bang = text.rfind('!');
        text.replace(bang + 1, 2, HexByte(static_cast<unsigned>(HexPairValue(text, bang + 1)) + 1));
      }
      return text;
    });
  }
  // held_ has a lock of its own and gets the frames only after mu_ is released.
  held_.Send(out, line);
}

void RadioModule::Tick(Line& line) { held_.SendDue(line); }

std::optional<std::chrono::steady_clock::time_point> RadioModule::NextDue() const { return held_.NextDue(); }

}  // namespace zem::devsim
