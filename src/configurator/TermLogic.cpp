/*
 * Implements the terminal's byte logic with no window. It has the checksum routines and the test
 * frames built on them, conversion of the send buffer between text and hex pairs, the 1-based
 * macro slots, the bounded view and the thread-shared inbox that feeds it, the messages about the
 * settings file, and the calculator lookup on a PATH-like list. TTermInbox is the hand-off point
 * between threads: Put returns true only for the first block after a Take. That tells the caller
 * to post a single delivery, which then drains the inbox with Take.
 */
#include "configurator/TermLogic.h"

#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/PacketFrame.h"

namespace zem {

namespace {

constexpr uint16_t kModbusPoly = 0xA001;

// The MODBUS standard's two tables: for each index, the low and the high byte
// of the reflected CRC of that one byte from 0.
struct ModbusTables {
  std::array<uint8_t, 256> hi{};  // the byte that goes first on the wire
  std::array<uint8_t, 256> lo{};
};

// Builds both tables at compile time. Each index is shifted through eight rounds of the reflected
// polynomial from a zero start. The CRC's low byte is stored in `hi` and its high byte in `lo`,
// which matches the byte-swapped result that Crc16Modbus returns.
constexpr ModbusTables MakeModbusTables() {
  ModbusTables t;
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kModbusPoly) : crc >> 1;
    t.hi[i] = static_cast<uint8_t>(crc & 0xFF);
    t.lo[i] = static_cast<uint8_t>(crc >> 8);
  }
  return t;
}

constexpr ModbusTables kModbus = MakeModbusTables();

char Byte(unsigned value) { return static_cast<char>(value & 0xFF); }

}  // namespace

// ---- checksums ----

uint16_t Crc16ModbusBitwise(std::string_view bytes) {
  // With empty input the loop does not run and the result is the start value 0xFFFF.
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kModbusPoly) : crc >> 1;
  }
  return crc;
}

uint16_t Crc16Modbus(std::string_view bytes) {
  // `hi` carries the running CRC's low byte and `lo` its high byte. Each input byte is XORed into
  // the low byte to pick the table entry, and the old high byte shifts down into `hi`. Packing
  // them as hi*256+lo gives the swapped CRC; empty input gives 0xFFFF.
  uint8_t hi = 0xFF;
  uint8_t lo = 0xFF;
  for (unsigned char b : bytes) {
    const uint8_t index = static_cast<uint8_t>(b ^ hi);
    hi = static_cast<uint8_t>(lo ^ kModbus.hi[index]);
    lo = kModbus.lo[index];
  }
  return static_cast<uint16_t>(hi * 256 + lo);
}

std::string ByteSumHex(std::string_view text) {
  unsigned sum = 0;
  // `unsigned` cannot overflow for any realistic buffer, and only the low byte counts. For
  // example, "#00700000R" sums to 508 and is reported as FC.
  for (unsigned char b : text) sum += b;
  return HexByte(sum);
}

uint8_t Ce68Checksum(std::string_view bytes) {
  // The first and last bytes are framing characters, so fewer than three bytes leave nothing to
  // sum. For "/?5!" the sum is '?' 63 + '5' 53 = 116, and 116 & 0x7F = 0x74.
  if (bytes.size() < 3) return 0;
  unsigned sum = 0;
  for (size_t i = 1; i + 1 < bytes.size(); ++i) sum += static_cast<unsigned char>(bytes[i]);
  return static_cast<uint8_t>(sum & 0x7F);
}

// ---- test frames ----

int32_t NetNumMaximum(int kind) {
  // Kinds 0 and 2 allow one byte, kind 3 allows three decimal digits, and any other kind falls
  // back to the largest int32_t.
  switch (kind) {
    case 0:
    case 2:
      return 255;
    case 3:
      return 999;
    default:
      return 2147483647;
  }
}

std::string TestZemAscii(int32_t n) {
  // The checksum covers the three hex pairs: n, then 00 and 0A.
  const std::string pairs = HexByte(static_cast<unsigned>(n)) + "000A";
  return "/" + pairs + "!" + HexByte(FrameChecksum(pairs, 3));
}

std::string TestZemBin(int32_t n) {
  const std::string body{Byte(static_cast<unsigned>(n)), '\x00', '\x0A'};
  std::string frame = "\x1B\x01";
  // The check byte is computed over the unescaped body and then escaped together with it, so a
  // check byte equal to ESC is doubled as well.
  frame += PacketEscape(body + static_cast<char>(PacketCheckByte(body)));
  return frame;
}

std::string TestMerc200(int32_t n) {
  const auto v = static_cast<uint32_t>(n);
  std::string frame{Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v), '\x28'};
  const uint16_t crc = Crc16ModbusBitwise(frame);
  // The bitwise CRC is unswapped, so masking first takes its low byte for the wire.
  frame += Byte(crc);
  frame += Byte(crc >> 8);
  return frame;
}

std::string TestMerc230(int32_t n) {
  std::string frame{Byte(static_cast<unsigned>(n)), '\x00'};
  // Crc16Modbus already returns the CRC swapped. Its high half is the CRC's low byte, which is why
  // `>> 8` is appended first.
  const uint16_t swapped = Crc16Modbus(frame);
  frame += Byte(swapped >> 8);  // the CRC's low byte
  frame += Byte(swapped);
  return frame;
}

std::string TestPSC(int32_t n) {
  char digits[16];
  // The ".3" precision pads with zeros to at least three digits, so 7 becomes "007". Values above
  // 999 simply give more digits.
  std::snprintf(digits, sizeof digits, "%.3d", static_cast<int>(n));
  std::string text = std::string("#") + digits + "00000" + "R";
  // The byte sum covers everything from '#' through 'R', but not the CR that follows it.
  return text + ByteSumHex(text) + "\r";
}

std::string TestSET_CS(int32_t n) {
  const unsigned b = static_cast<unsigned>(n) & 0xFF;
  // For n = 0x10 the frame is 10 00 EF. The third byte is the one's complement of the first.
  return std::string{Byte(b), '\x00', Byte(255 - b)};
}

std::string TestSET_CRC(int32_t n) {
  std::string frame{Byte(static_cast<unsigned>(n)), '\x00'};
  const uint16_t swapped = Crc16Modbus(frame);
  // Here the swapped value's low half goes first, which is the CRC's high byte. This is the
  // reverse of TestMerc230.
  frame += Byte(swapped);  // the CRC's high byte
  frame += Byte(swapped >> 8);
  return frame;
}

std::string CE68Test(int32_t n) { return "/?" + std::to_string(n) + "!"; }

// ---- send buffer ----

std::string BytesToHex(std::string_view bytes) { return BytesToHexUpper(bytes); }

std::string BufferToSend(std::string_view buffer, TermFormat format) {
  // In ASCII mode the typed text is sent unchanged with CR LF added. In BIN mode the buffer holds
  // hex pairs and only their bytes are sent.
  if (format == TermFormat::Ascii) return std::string(buffer) + "\r\n";
  return HexPairsToBytes(buffer);
}

std::string ConvertBuffer(std::string_view buffer, TermFormat to) {
  // Switching to Bin turns the raw text into hex pairs, and switching to Ascii decodes the pairs
  // back into bytes. A conversion that yields nothing leaves the user's buffer untouched instead
  // of wiping it.
  if (buffer.empty()) return std::string(buffer);
  std::string converted = to == TermFormat::Bin ? BytesToHex(buffer) : HexPairsToBytes(buffer);
  return converted.empty() ? std::string(buffer) : converted;
}

std::string_view ChecksumSource(std::string_view bufferSelection, std::string_view buffer,
                                std::string_view viewSelection) {
  // Priority order: an explicit selection in the buffer, then the whole buffer, then the view's
  // selection. The first non-empty one wins.
  if (!bufferSelection.empty()) return bufferSelection;
  if (!buffer.empty()) return buffer;
  return viewSelection;
}

std::string ChecksumMessage(std::string_view source, TermFormat format) {
  if (source.empty()) return {};
  if (format == TermFormat::Ascii)
    return "CS Zem ASCII " + HexByte(FrameChecksum(source, source.size() / 2));
  const std::string bytes = HexPairsToBytes(source);
  char crc[8];
  // "%.4X" always prints four upper-case digits, so the value fits the buffer with room to spare.
  // The swapped CRC is printed, so the digits appear in wire order.
  std::snprintf(crc, sizeof crc, "%.4X", static_cast<unsigned>(Crc16Modbus(bytes)));
  return "CS СЭТ-4ТМ/Zem BIN\t: " + HexByte(PacketCheckByte(bytes)) + "\r\n" +
         "CRC A001/FFFF \t: " + crc + " \r\n" +
         "CS ПСЧ \t\t: " + ByteSumHex(bytes) + "\r\n" +
         "CS ЦЭ68** (7 бит)\t: " + HexByte(Ce68Checksum(bytes)) + "\r\n";
}

// ---- macros ----

TTermMacros::TTermMacros() : values_(kCount) {}

const std::string& TTermMacros::Value(int i) const {
  // A static empty string lets an out-of-range index still return a valid reference.
  static const std::string kNone;
  // Macros are numbered 1 to kCount for the menu, and stored at index i - 1.
  return (i >= 1 && i <= kCount) ? values_[static_cast<size_t>(i - 1)] : kNone;
}

void TTermMacros::SetValue(int i, std::string value) {
  // Indices outside 1 to kCount are ignored silently.
  if (i >= 1 && i <= kCount) values_[static_cast<size_t>(i - 1)] = std::move(value);
}

std::string TTermMacros::Caption(int i) const { return std::to_string(i) + " " + Value(i); }

std::string TTermMacros::TextOfCaption(std::string_view caption) {
  const size_t space = caption.find(' ');
  // Only the first space splits the caption, so "3 AT S0=1" yields "AT S0=1". A caption with no
  // space yields an empty string, and "3 " (an empty macro) yields "" as well.
  return space == std::string_view::npos ? std::string() : std::string(caption.substr(space + 1));
}

// ---- the byte view ----

void TTermView::Append(std::string_view data, bool sent) {
  // The check happens before appending. The view may therefore grow past kLimit by one block, and
  // it is wiped only when the next block arrives.
  if (bytes_.size() > kLimit) Clear();
  bytes_.append(data);
  // One flag per byte keeps `sent_` aligned index for index with `bytes_`.
  sent_.insert(sent_.end(), data.size(), sent);
}

bool TTermInbox::Put(std::string_view data, bool sent) {
  // Empty data never asks for a delivery, since there would be nothing to take.
  if (data.empty()) return false;
  std::lock_guard lk(mu_);
  // Small blocks join the last one, so that a peer sending byte by byte
  // does not cost a block's overhead per byte.
  constexpr size_t kJoinBelow = 4096;
  // A block is joined only when it has the same direction, so sent and received bytes never merge
  // and their colours stay correct.
  if (!blocks_.empty() && blocks_.back().Sent == sent && blocks_.back().Data.size() < kJoinBelow)
    blocks_.back().Data.append(data);
  else
    blocks_.push_back({std::string(data), sent});
  bytes_ += data.size();
  // The oldest bytes are dropped until the total is within kLimit again. For example, with 1048570
  // waiting and 10 more arriving, the excess is 4. If the front block holds more than 4 bytes,
  // only its first 4 are erased; otherwise the whole block goes and the loop checks again.
  while (bytes_ > kLimit) {
    const size_t excess = bytes_ - kLimit;
    std::string& oldest = blocks_.front().Data;
    if (oldest.size() <= excess) {
      bytes_ -= oldest.size();
      blocks_.pop_front();
    } else {
      oldest.erase(0, excess);
      bytes_ -= excess;
    }
  }
  // Only the first Put after a Take returns true, so at most one delivery is ever queued. Later
  // Puts just add to what that delivery will collect.
  if (asked_) return false;
  asked_ = true;
  return true;
}

std::vector<TTermInbox::Block> TTermInbox::Take() {
  std::lock_guard lk(mu_);
  // The blocks are moved out under the lock, in arrival order. Clearing `asked_` here makes the
  // next Put request a new delivery.
  std::vector<Block> out(std::make_move_iterator(blocks_.begin()), std::make_move_iterator(blocks_.end()));
  blocks_.clear();
  bytes_ = 0;
  asked_ = false;
  return out;
}

size_t TTermInbox::Size() const {
  std::lock_guard lk(mu_);
  return bytes_;
}

void TTermView::Clear() {
  bytes_.clear();
  sent_.clear();
}

std::string TTermView::Range(size_t from, size_t to) const {
  // An empty or inverted range, or a start past the end, gives an empty string. Otherwise `to` is
  // clipped, so with 10 bytes Range(8, 20) returns 2 bytes.
  if (from >= bytes_.size() || to <= from) return {};
  return bytes_.substr(from, std::min(to, bytes_.size()) - from);
}

std::string ViewSelectionForBuffer(std::string_view selection, TermFormat format) {
  // In BIN mode the buffer holds hex pairs, so the selected bytes are written as hex to be pasted
  // there.
  return format == TermFormat::Bin ? BytesToHex(selection) : std::string(selection);
}

// ---- the settings file ----

std::string TermValuesNotStoredText(const std::string& file, const std::vector<std::string>& names) {
  std::string list;
  // Joins the names with ", ", with no separator before the first.
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  const bool one = names.size() == 1;
  return "Настройки терминала сохранены не полностью: " + list + (one ? " не записан" : " не записаны") +
         " в файл " + file + ": с " + (one ? "ним" : "ними") + " файл стал бы больше " +
         std::to_string(kMaxSettingsFile >> 20) + " МБ, и программа не смогла бы его прочитать; в файле " +
         (one ? "осталось прежнее значение" : "остались прежние значения");
}

std::string TermLineBreaksNotStoredText(const std::string& file, const std::vector<std::string>& names) {
  std::string list;
  // Each name is put in guillemets, with ", " between them.
  for (const std::string& name : names) list += (list.empty() ? "«" : ", «") + name + "»";
  const bool one = names.size() == 1;
  return "Настройки терминала сохранены с изменением: значение в файле " + file +
         " не может содержать перевод строки, поэтому в " + (one ? "значении " : "значениях ") + list +
         " символы CR и LF записаны пробелами; после перезапуска программы " + (one ? "оно вернётся" : "они вернутся") +
         " с пробелами на их месте";
}

// ---- files and programs ----

std::string FindCalculator(std::string_view searchPath) {
  static constexpr const char* kCalculators[] = {"gnome-calculator", "kcalc",  "galculator",
                                                 "qalculate-gtk",    "mate-calc", "xcalc"};
  // Calculators are the outer loop. An earlier name in the list therefore wins even if a later one
  // sits in an earlier folder of the path.
  for (const char* name : kCalculators) {
    size_t start = 0;
    // Using `<=` lets the last entry be visited even when the path ends with ':'. In that case it
    // is an empty entry, which is then skipped. After the final entry, `start` passes the size and
    // the loop ends.
    while (start <= searchPath.size()) {
      size_t end = searchPath.find(':', start);
      if (end == std::string_view::npos) end = searchPath.size();
      const std::string_view dir = searchPath.substr(start, end - start);
      // An empty entry would mean the current folder: never search there.
      if (!dir.empty() && dir.front() == '/') {
        const std::string candidate = std::string(dir) + "/" + name;
        struct stat st {};
        // The candidate must be a regular file and executable by this process, so a directory or a
        // plain file with that name does not count.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
          return candidate;
      }
      start = end + 1;
    }
  }
  return {};
}

}  // namespace zem
