// The RC controller's archive commands: the current and highest record
// number, the record search, record blocks and the description of a base.

#include "devsim/ControllerDevice.h"

#include "core/DeviceCodes.h"

namespace zem::devsim {

namespace {

// Little-endian 16-bit word, low byte first: 0x1234 becomes the bytes 0x34, 0x12. Bits above 16
// are dropped.
std::string Word(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// Reads the little-endian word at at and at+1; the caller must have checked that both bytes exist.
uint32_t WordAt(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) + 256u * static_cast<uint8_t>(s[at + 1]);
}

}  // namespace

// Replaces any base already stored under the same number.
void ControllerDevice::SetRCBase(uint8_t base, RCBase b) {
  std::lock_guard l(mu_);
  rcBases_[base] = std::move(b);
}

// Returns an empty string for any command that is not an archive command, so Answer can fall back
// to its bad-command status. It is called from Answer, inside HandleFrame's lock.
std::string ControllerDevice::AnswerRCArchive(const Request& r) {
  const std::string& p = r.params;
  const std::string ok(1, '\0');
  const std::string badParams(1, '\x02');
  const std::string noData(1, '\x04');
  switch (r.command) {
    case ctl::kReadBaseCurrentRecordNumber: case ctl::kReadBaseMaxRecords: case ctl::kReadBaseRecord:
    case ctl::kFindBaseRecord: case ctl::kReadBaseInfo: break;
    default: return {};
  }
  // The first parameter byte of every archive command is the base number.
  if (p.empty()) return badParams;
  auto it = rcBases_.find(static_cast<uint8_t>(p[0]));
  if (it == rcBases_.end()) return noData;
  const RCBase& b = it->second;
  switch (r.command) {
    case ctl::kReadBaseCurrentRecordNumber: return p.size() == 1 ? ok + Word(b.current) : badParams;
    case ctl::kReadBaseMaxRecords: return p.size() == 1 ? ok + Word(b.max) : badParams;
    case ctl::kFindBaseRecord: {
      // Base, field count, the fields, a closing 00.
      if (p.size() < 3 || p.back() != '\0') return badParams;
      // The stored found number is answered whatever fields the search gives.
      return ok + Word(b.found);
    }
    case ctl::kReadBaseRecord: {
      // Layout: base, record number word at 1, offset word at 3, length byte at 5.
      if (p.size() != 6) return badParams;
      auto rec = b.records.find(static_cast<uint16_t>(WordAt(p, 1)));
      if (rec == b.records.end()) return noData;
      const uint32_t offset = WordAt(p, 3);
      const uint8_t len = static_cast<uint8_t>(p[5]);
      // The block must lie inside the record; an offset of 10 and a length of 8 need a record of
      // at least 18 bytes.
      if (offset + len > rec->second.size()) return badParams;
      return ok + std::string(1, static_cast<char>(len)) + rec->second.substr(offset, len);
    }
    default: {  // ctl::kReadBaseInfo
      if (p.size() != 2) return badParams;
      auto info = b.info.find(static_cast<uint8_t>(p[1]));
      return info == b.info.end() ? noData : ok + info->second;
    }
  }
}

}  // namespace zem::devsim
