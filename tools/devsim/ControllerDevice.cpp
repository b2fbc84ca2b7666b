/*
 * Simulates a controller that answers requests arriving in either an ASCII hex framing or an
 * escaped binary packet framing, always replying in the framing of the request. Receive lets
 * input_ cut the incoming bytes into frames and parses each into a Request. HandleFrame then logs
 * it, filters it by device id and lets the fault settings drop it, while Answer builds a status
 * byte plus data from the simulated memories, clock and records. SendReply frames the answer
 * through FrameAnswer, possibly as damaged copies, and hands it to held_, which sends it now or
 * later when Tick finds it due. All simulated state sits behind mu_, and the setters and readers
 * give tests direct access to it.
 */
#include "devsim/ControllerDevice.h"

#include <algorithm>

#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/ImageFields.h"
#include "core/PacketFrame.h"

namespace zem::devsim {

namespace {

using image_fields::FromBcd;
using image_fields::ToBcd;

// Reads n bytes little-endian from at; bytes past the end of s count as zero rather than failing,
// so short parameters give smaller numbers instead of an out-of-range read.
uint32_t Le(const std::string& s, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n && at + i < s.size(); ++i) {
    v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  }
  return v;
}

// Writes the low n bytes of v, least significant first; LeBytes(0x0102, 2) gives 0x02, 0x01.
std::string LeBytes(uint32_t v, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// One ASCII request line "/" ... "!" cs, already cut at its line feed.
bool ParseAsciiRequest(std::string_view line, ControllerDevice::Request& r) {
  size_t bang = line.find('!');
  if (line.empty() || line[0] != '/' || bang == std::string_view::npos) return false;
  std::string_view inner = line.substr(1, bang - 1);
  // The hex text must have an even length and hold at least three bytes (device, sender, command),
  // and two characters must follow the '!' for the check value.
  if (inner.size() % 2 != 0 || inner.size() < 6 || bang + 3 > line.size()) return false;
  const std::string bytes = HexPairsToBytes(inner);
  // A size mismatch means some pair was not valid hex.
  if (bytes.size() != inner.size() / 2) return false;
  const int check = HexPairValue(line, bang + 1);
  // The check is taken over the hex text, not the decoded bytes. A negative result from
  // HexPairValue means the check characters were not hex.
  if (check < 0 || check != FrameChecksum(inner, inner.size() / 2)) return false;
  r.packet = false;
  r.deviceId = static_cast<uint8_t>(bytes[0]);
  r.senderId = static_cast<uint8_t>(bytes[1]);
  r.command = static_cast<uint8_t>(bytes[2]);
  r.params = bytes.substr(3);
  return true;
}

}  // namespace

// Memories start zeroed: RAM 131072 bytes (128 KiB), EPROM 65536 (64 KiB). Only the RC model gets
// a 1 MiB flash, and Memory reports none for the other model because its flash_ stays empty.
ControllerDevice::ControllerDevice(Model model, uint8_t deviceId)
    : model_(model), deviceId_(deviceId) {
  ram_.assign(131072, 0);
  eprom_.assign(65536, 0);
  if (model_ == Model::k73002RC) {
    flash_.assign(1048576, 0);
    selfTest_ = std::string("\xFF\x00", 2);
  } else {
    selfTest_ = "\x8F";
  }
}

// Frames are parsed under the lock but handled after it is released, since HandleFrame and
// SendReply take the lock themselves. Frames that fail to parse are dropped without an answer.
void ControllerDevice::Receive(std::string_view bytes, Line& line) {
  std::vector<Request> frames;
  {
    std::lock_guard lock(mu_);
    for (const FrameInput::Frame& f : input_.Take(bytes)) {
      Request r;
      if (!f.packet) {
        if (ParseAsciiRequest(f.text, r)) frames.push_back(r);
        continue;
      }
      std::string decoded;
      if (UnstuffPacket(f.text, decoded)) {
        r.packet = true;
        r.deviceId = static_cast<uint8_t>(decoded[0]);
        r.senderId = static_cast<uint8_t>(decoded[1]);
        r.command = static_cast<uint8_t>(decoded[2]);
        // The parameters exclude the three header bytes and the last decoded byte.
        r.params = decoded.substr(3, decoded.size() - 4);
        frames.push_back(r);
      }
    }
  }
  for (const Request& r : frames) HandleFrame(r, line);
}

void ControllerDevice::HandleFrame(const Request& r, Line& line) {
  uint8_t status = 0;
  std::string data;
  {
    std::lock_guard lock(mu_);
    // Every parsed request is logged, even one addressed to another device, so Requests() shows
    // all the traffic on the line.
    requests_.push_back(r);
    // Answers its own id and 0xFF; requests for any other id get no reply.
    if (r.deviceId != deviceId_ && r.deviceId != 0xFF) return;
    // When TakeRequest returns true, the request gets no answer at all.
    if (TakeRequest(faults_, held_, line)) return;
    bool answer = true;
    std::string reply = Answer(r, answer);  // status byte + data
    // Answer clears answer for the no-answer command and, when logins are not answered, for login.
    // Such requests stay silent even when an override is set for them.
    if (!answer) return;
    // An override replaces the built reply completely; an empty override makes the command silent.
    if (auto it = overrides_.find(r.command); it != overrides_.end()) reply = it->second;
    if (reply.empty()) return;
    status = static_cast<uint8_t>(reply[0]);
    data = reply.substr(1);
    // The fault settings may alter the status and data before they are framed.
    ApplyStatus(faults_, status, data);
  }
  SendReply(r, status, data, line);
}

// The status and data the controller answers, with the lock held.
std::string ControllerDevice::Answer(const Request& r, bool& answer) {
  const bool rc = model_ == Model::k73002RC;
  const std::string& p = r.params;
  // Every reply starts with its status byte: 0 for success, 1 for an unknown command, 2 for bad
  // parameters, 4 when the record or entry asked for does not exist.
  auto ok = [](std::string d = {}) { return std::string(1, '\0') + d; };
  const std::string badCommand(1, '\x01');
  const std::string badParams(1, '\x02');
  auto memRead = [&](int kind, size_t addrLen) -> std::string {
    // Parameters are the address in addrLen little-endian bytes followed by one count byte, e.g.
    // 3+1 bytes for RAM.
    if (p.size() != addrLen + 1) return badParams;
    uint32_t addr = Le(p, 0, addrLen);
    uint8_t count = static_cast<uint8_t>(p[addrLen]);
    const auto* mem = Memory(kind);
    if (!mem || addr + count > mem->size()) return badParams;
    uint8_t echo = count;
    // The wrong-echo fault reports one less than the count read, once for each count it has left;
    // a count of 0 wraps to 255.
    if (faults_.wrongEcho > 0) {
      --faults_.wrongEcho;
      echo = static_cast<uint8_t>(count - 1);
    }
    return ok(std::string(1, static_cast<char>(echo)) + MemRead(kind, addr, count));
  };
  auto memWrite = [&](int kind, size_t addrLen, bool guarded) -> std::string {
    // The head is the optional guard byte, the address and the count byte; exactly count data
    // bytes must follow it.
    size_t head = (guarded ? 1 : 0) + addrLen + 1;
    if (p.size() < head) return badParams;
    if (guarded) {
      // The guard is the XOR of the first two EPROM bytes; with 0x12 and 0x34 there it must be
      // 0x26.
      uint8_t guard = static_cast<uint8_t>(eprom_[0] ^ eprom_[1]);
      if (static_cast<uint8_t>(p[0]) != guard) return badParams;
    }
    size_t at = guarded ? 1 : 0;
    uint32_t addr = Le(p, at, addrLen);
    uint8_t count = static_cast<uint8_t>(p[at + addrLen]);
    if (p.size() != head + count) return badParams;
    if (!MemWrite(kind, addr, std::string_view(p).substr(head))) return badParams;
    return ok();
  };

  switch (r.command) {
    case ctl::kReadClock: {
      std::string d;
      // The clock is sent as six BCD bytes in the order of SetClock: second, minute, hour, day,
      // month, year.
      for (int v : clock_) d.push_back(static_cast<char>(ToBcd(v)));
      return ok(d);
    }
    case ctl::kSetClock:
    {
      if (p.size() != 6) return badParams;
      int clock[6];
      for (int i = 0; i < 6; ++i) {
        // FromBcd gives a negative value for a byte that is not valid BCD, which rejects the whole
        // request before clock_ changes.
        clock[i] = FromBcd(static_cast<uint8_t>(p[i]));
        if (clock[i] < 0) return badParams;
      }
      std::copy(clock, clock + 6, clock_);
      return ok();
    }
    case ctl::kReadCurrentRecordNumber: return ok(LeBytes(currentRecord_, 2));
    case ctl::kReadMaxRecords: return ok(LeBytes(maxRecords_, 2));
    case ctl::kReadRecord: {
      // Layout: record number word, offset word, length byte.
      if (p.size() != 5) return badParams;
      auto it = records_.find(static_cast<uint16_t>(Le(p, 0, 2)));
      if (it == records_.end()) return std::string(1, '\x04');
      uint32_t offset = Le(p, 2, 2);
      uint8_t len = static_cast<uint8_t>(p[4]);
      if (offset + len > it->second.size()) return badParams;
      return ok(std::string(1, static_cast<char>(len)) + it->second.substr(offset, len));
    }
    case ctl::kPollAdapter: {
      if (p.size() != 1) return badParams;
      auto it = polls_.find(static_cast<uint8_t>(p[0]));
      if (it == polls_.end()) return std::string(1, '\x04');
      // The reply repeats the adapter number before the stored poll bytes.
      return ok(p.substr(0, 1) + it->second);
    }
    case ctl::kReadEPROM: return memRead(mkEPROM, 2);
    case ctl::kWriteEPROM: return memWrite(mkEPROM, 2, false);
    case ctl::kReadRAM: return memRead(mkRAM, 3);
    case ctl::kReadVersion: return ok(version_);
    case ctl::kStartSelfTest: return ok();
    case ctl::kReadSelfTest: return ok(selfTest_);
    // The search parameters must be 7 bytes long, but their content is ignored; the stored found
    // number is answered.
    case ctl::kFindRecord: return p.size() == 7 ? ok(LeBytes(foundRecord_, 2)) : badParams;
    // The commands that only the RC model knows answer the bad-command status on the other model.
    case ctl::kReadWorkMode: return rc ? ok(std::string(1, static_cast<char>(workMode_))) : badCommand;
    case ctl::kWriteRAM: return memWrite(mkRAM, 3, true);
    case ctl::kWriteFlash: return rc ? memWrite(mkFlash, 3, true) : badCommand;
    case ctl::kReadFlash: return rc ? memRead(mkFlash, 3) : badCommand;
    case ctl::kSetPassword:
      // The first parameter byte is skipped; the password is the rest, or empty when there are no
      // parameters.
      password_ = p.size() >= 1 ? p.substr(1) : std::string();
      return ok();
    case ctl::kNoAnswer: answer = false; return {};
    case ctl::kLogin:
      answer = answerLogins_;
      return ok();
    default: {
      // Any command left over goes to the archive commands on the RC model; an empty result there
      // means the command is unknown.
      std::string archive = rc ? AnswerRCArchive(r) : std::string();
      return archive.empty() ? badCommand : archive;
    }
  }
}

void ControllerDevice::SendReply(const Request& r, uint8_t status, const std::string& data,
                                 Line& line) {
  Outgoing out;
  {
    std::lock_guard lock(mu_);
    const uint8_t own = deviceId_;
    // The lambda builds the bytes of one copy of the given kind. A stale copy is addressed to the
    // sender id minus one, a foreign copy claims the device's id plus one, and a bad-check copy
    // carries a wrong check.
    out = FrameAnswer(faults_, [&](AnswerCopy copy) {
      const bool corrupt = copy == AnswerCopy::kBadCheck;
      std::string body;
      body.push_back(static_cast<char>(copy == AnswerCopy::kStale ? r.senderId - 1 : r.senderId));
      body.push_back(static_cast<char>(copy == AnswerCopy::kForeign ? own + 1 : own));
      body.push_back(static_cast<char>(status));
      body += data;
      if (r.packet) {
        if (!corrupt) return BuildPacketFrameZeroRuns(body);
        std::string inner = body;
        // A damaged packet check is the right check byte XOR 0x40; the body and check are then
        // escaped and wrapped by hand with the frame's start and end bytes.
        inner.push_back(static_cast<char>(PacketCheckByte(body) ^ 0x40));
        return std::string("\x1B\x01", 2) + PacketEscape(inner) + std::string("\x1B\x00", 2);
      }
      std::string hex = BytesToHexUpper(body);
      uint8_t cs = FrameChecksum(hex, hex.size() / 2);
      // In the ASCII framing the damaged check is the right one plus one, wrapping within a byte.
      if (corrupt) cs = static_cast<uint8_t>(cs + 1);
      return "/" + hex + "!" + BytesToHexUpper(std::string(1, static_cast<char>(cs))) + "\r\n";
    });
  }
  // Sending happens outside the lock; held_ may keep delayed or second copies for Tick.
  held_.Send(out, line);
}

// Kind 0 is RAM, 1 flash and 2 EPROM. Flash is null on a controller without one, so reads and
// writes to it fail with bad parameters.
std::vector<uint8_t>* ControllerDevice::Memory(int kind) {
  switch (kind) {
    case 0: return &ram_;
    case 1: return flash_.empty() ? nullptr : &flash_;
    case 2: return &eprom_;
    default: return nullptr;
  }
}

// Reuses the non-const lookup; the pointer returned is const, so nothing is changed through it.
const std::vector<uint8_t>* ControllerDevice::Memory(int kind) const {
  return const_cast<ControllerDevice*>(this)->Memory(kind);
}

// Stops at the end of the memory, so the result can be shorter than count; an unknown kind gives
// an empty string.
std::string ControllerDevice::MemRead(int kind, uint32_t address, size_t count) const {
  const auto* mem = Memory(kind);
  std::string out;
  if (!mem) return out;
  for (size_t i = 0; i < count && address + i < mem->size(); ++i) {
    out.push_back(static_cast<char>((*mem)[address + i]));
  }
  return out;
}

// All-or-nothing: a write that would run past the end changes nothing and returns false.
bool ControllerDevice::MemWrite(int kind, uint32_t address, std::string_view bytes) {
  auto* mem = Memory(kind);
  if (!mem || address + bytes.size() > mem->size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) (*mem)[address + i] = static_cast<uint8_t>(bytes[i]);
  return true;
}

void ControllerDevice::SetDeviceId(uint8_t id) { std::lock_guard l(mu_); deviceId_ = id; }
void ControllerDevice::SetFaults(const Faults& f) { std::lock_guard l(mu_); faults_ = f; }
void ControllerDevice::SetClock(int sec, int min, int hour, int day, int month, int year) {
  std::lock_guard l(mu_);
  int v[6] = {sec, min, hour, day, month, year};
  for (int i = 0; i < 6; ++i) clock_[i] = v[i];
}
std::vector<int> ControllerDevice::Clock() const {
  std::lock_guard l(mu_);
  return std::vector<int>(clock_, clock_ + 6);
}
void ControllerDevice::SetCurrentRecord(uint16_t n) { std::lock_guard l(mu_); currentRecord_ = n; }
void ControllerDevice::SetMaxRecords(uint16_t n) { std::lock_guard l(mu_); maxRecords_ = n; }
void ControllerDevice::SetFoundRecord(uint16_t n) { std::lock_guard l(mu_); foundRecord_ = n; }
void ControllerDevice::SetRecord(uint16_t n, std::string bytes) {
  std::lock_guard l(mu_);
  records_[n] = std::move(bytes);
}
void ControllerDevice::SetPollReply(uint8_t adapter, std::string bytes) {
  std::lock_guard l(mu_);
  polls_[adapter] = std::move(bytes);
}
void ControllerDevice::SetVersion(std::string s) { std::lock_guard l(mu_); version_ = std::move(s); }
void ControllerDevice::SetSelfTest(std::string b) { std::lock_guard l(mu_); selfTest_ = std::move(b); }
void ControllerDevice::SetWorkMode(uint8_t m) { std::lock_guard l(mu_); workMode_ = m; }
void ControllerDevice::SetReplyOverride(uint8_t command, std::optional<std::string> reply) {
  std::lock_guard l(mu_);
  if (reply) overrides_[command] = *reply; else overrides_.erase(command);
}
void ControllerDevice::SetAnswerLogins(bool on) { std::lock_guard l(mu_); answerLogins_ = on; }
// A write out of range is ignored silently, since the result of MemWrite is dropped.
void ControllerDevice::WriteMemory(int kind, uint32_t address, std::string_view bytes) {
  std::lock_guard l(mu_);
  MemWrite(kind, address, bytes);
}
std::string ControllerDevice::ReadMemory(int kind, uint32_t address, size_t count) const {
  std::lock_guard l(mu_);
  return MemRead(kind, address, count);
}
std::vector<ControllerDevice::Request> ControllerDevice::Requests() const {
  std::lock_guard l(mu_);
  return requests_;
}
std::string ControllerDevice::Password() const { std::lock_guard l(mu_); return password_; }
void ControllerDevice::ClearRequests() { std::lock_guard l(mu_); requests_.clear(); }

// Sends whatever held_ holds that is due by now; the caller uses NextDue to know when to call
// again.
void ControllerDevice::Tick(Line& line) { held_.SendDue(line); }

std::optional<std::chrono::steady_clock::time_point> ControllerDevice::NextDue() const { return held_.NextDue(); }

}  // namespace zem::devsim
