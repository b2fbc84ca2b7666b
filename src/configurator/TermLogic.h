#pragma once
// What the configurator's byte terminal does, without a window: the checksums
// and test frames of the controller and the meters, the send buffer in text
// and hex form, the ten macros, the bounded byte view and saving it.
//
// Buffers and frames are byte strings. The window converts the text it shows
// to and from Windows-1251 at its edge.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/HexText.h"          // HexPairsToBytes
#include "platform/AtomicFile.h"  // SaveFileAtomically
#include "platform/IniFile.h"     // kMaxSettingsFile

namespace zem {

// ---- checksums ----

// CRC-16/MODBUS bit by bit: start 0xFFFF, poly 0xA001 reflected. "abc" -> 0x5749.
uint16_t Crc16ModbusBitwise(std::string_view bytes);
// The same CRC from the two byte tables of the MODBUS standard, returned with
// its bytes swapped: the high byte is the first byte on the wire. "abc" -> 0x4957.
uint16_t Crc16Modbus(std::string_view bytes);
// Sum of all byte values mod 256 as two upper-case hex digits.
std::string ByteSumHex(std::string_view text);
// Sum of every byte but the first and the last, low seven bits; 0 for fewer
// than three bytes.
uint8_t Ce68Checksum(std::string_view bytes);

// ---- test frames ----

enum class TermFormat { Ascii = 0, Bin = 1 };

// The number dialog's largest value for each kind of test frame (0 to 5).
int32_t NetNumMaximum(int kind);

// "/" + hex n + "000A!" + FrameChecksum of the three pairs.
std::string TestZemAscii(int32_t n);
// ESC 01, then n, 00, 0A and their packet check byte with every ESC doubled;
// no end marker.
std::string TestZemBin(int32_t n);
// n as four bytes, most significant first, 0x28, then the bitwise CRC low byte first.
std::string TestMerc200(int32_t n);
// n, 00, then the CRC-16/MODBUS low byte first.
std::string TestMerc230(int32_t n);
// "#" + n as three decimal digits + "00000R" + ByteSumHex of that + CR.
std::string TestPSC(int32_t n);
// Low byte b of n, 00, 255 - b.
std::string TestSET_CS(int32_t n);
// Low byte of n, 00, then the CRC-16/MODBUS high byte first.
std::string TestSET_CRC(int32_t n);
// "/?" + decimal n + "!".
std::string CE68Test(int32_t n);

// ---- send buffer ----

// Two upper-case hex digits per byte.
std::string BytesToHex(std::string_view bytes);

// What "Отправить" sends: the text and CR LF (ASCII), or the bytes of the hex
// pairs (BIN).
std::string BufferToSend(std::string_view buffer, TermFormat format);

// The buffer after the user switched the format to `to`; the buffer as it was
// when it is empty or the conversion gives nothing.
std::string ConvertBuffer(std::string_view buffer, TermFormat to);

// What "Контрольная сумма" reports for a source in the given format: a UTF-8
// message; empty when there is no source.
std::string ChecksumMessage(std::string_view source, TermFormat format);

// The checksum source: the buffer's selection, else the whole buffer, else
// the view's selection.
std::string_view ChecksumSource(std::string_view bufferSelection, std::string_view buffer,
                                std::string_view viewSelection);

// ---- macros ----

class TTermMacros {
 public:
  static constexpr int kCount = 10;
  TTermMacros();
  // Value of macro i (1 to 10); empty outside.
  const std::string& Value(int i) const;
  void SetValue(int i, std::string value);
  // "i V": the caption of both menu items of macro i.
  std::string Caption(int i) const;
  // What choosing a macro item puts into the buffer: everything after the
  // first space of its caption.
  static std::string TextOfCaption(std::string_view caption);

 private:
  std::vector<std::string> values_;
};

// ---- the byte view ----

// The terminal's view: bytes in arrival order, each marked received or sent.
// When it already holds more than Limit bytes, the next block clears it first.
class TTermView {
 public:
  static constexpr size_t kLimit = 1048576;

  void Append(std::string_view data, bool sent);
  void Clear();
  const std::string& Bytes() const { return bytes_; }
  bool IsSent(size_t i) const { return i < sent_.size() && sent_[i]; }
  size_t Size() const { return bytes_.size(); }
  // Position of the caret: the last byte, or 0 for an empty view.
  size_t CaretPosition() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
  // Bytes [from, to) clipped to the view.
  std::string Range(size_t from, size_t to) const;

 private:
  std::string bytes_;
  std::vector<bool> sent_;
};

// Blocks on their way from the port's worker (or the sending thread) to the
// terminal's window. A peer may stream faster than the window can show: what
// waits is bounded by kLimit bytes (the view's own size; the oldest bytes go
// first), and only the first block after a Take asks for a delivery, so the
// window's event queue holds at most one delivery whatever arrives.
// Put and Take may be called from any thread.
class TTermInbox {
 public:
  static constexpr size_t kLimit = TTermView::kLimit;
  struct Block {
    std::string Data;
    bool Sent = false;
  };
  // True when the caller must ask the window to Take (nothing was waiting
  // for a delivery before this block).
  bool Put(std::string_view data, bool sent);
  // Everything waiting, oldest first; the inbox is empty after it.
  std::vector<Block> Take();
  // Bytes waiting.
  size_t Size() const;

 private:
  mutable std::mutex mu_;
  std::deque<Block> blocks_;
  size_t bytes_ = 0;
  bool asked_ = false;
};

// "Копировать для отправки": the selection as raw characters (ASCII) or as hex (BIN).
std::string ViewSelectionForBuffer(std::string_view selection, TermFormat format);

// ---- the settings file ----

// The room the terminal leaves in the settings file when it stores its
// values there (the first of the windows to save): the windows that save
// after it write a few short values each, and the file must stay within
// what the program reads (kMaxSettingsFile).
inline constexpr size_t kTermSettingsRoom = 64u << 10;

// Told when values of the terminal (names: "буфер отправки", "макрос 3")
// were not stored in the settings file `file` because they would have
// taken it past what the program reads; the file keeps their earlier
// values.
std::string TermValuesNotStoredText(const std::string& file, const std::vector<std::string>& names);

// Told when values of the terminal (names as above) held line breaks (CR,
// LF) when they were stored in the settings file `file`: a value there is
// one line, so each break was stored as a blank, and the value comes back
// with blanks in their place at the next start.
std::string TermLineBreaksNotStoredText(const std::string& file, const std::vector<std::string>& names);

// ---- files and programs ----

// The first calculator program found on searchPath (a PATH-like list of
// folders separated by ":"), among the usual desktop calculators; empty when
// there is none.
std::string FindCalculator(std::string_view searchPath);

}  // namespace zem
