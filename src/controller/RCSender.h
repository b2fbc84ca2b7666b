#pragma once
// Sender settings of the RC configuration image: a header in the image's
// fixed part (bytes 656-671 and 675-682), a sender block at BlockPosition with
// eight time entries and four frame lists, and optionally a table of 64-byte
// alarm records behind the block.
//
// Sender block at S:
//   S + 8(i-1)      time entry i (1-8): Value1, Value2 (words), Time1 minute,
//                   Time1 hour, Time2 minute, Time2 hour (BCD)
//   S + 64 + k      number of frames of list k (0-3)
//   S + 68 + 2k     image position of list k's frame position table (0: none)
//   S + 76          per list: its table of frame positions, then its frames
//   frame at F: Word0, Word2, Byte4, Byte5, Byte6, s, s send bytes, a,
//               a answer bytes
// Alarm record (64 bytes): entry, selector (bit 0 + 2 x bit 7), value,
// text length t (at most 60), t text bytes, zeros.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"

namespace zem {

struct TSenderTimeEntry {
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  TDateTime Time1 = 0;  // time of day
  TDateTime Time2 = 0;
  bool operator==(const TSenderTimeEntry&) const = default;
};

struct TSenderChannelEntry {
  uint8_t Kind = 0;    // bits 6-7
  int32_t Number = 0;  // bits 0-5
  bool operator==(const TSenderChannelEntry&) const = default;
};

struct TZemSenderFrame {
  int32_t Word0 = 0;
  int32_t Word2 = 0;
  int32_t Byte4 = 0;
  int32_t Byte6 = 0;
  int32_t Byte5 = 0;
  std::string SendText;    // hex digits; at most 128 bytes are written
  std::string AnswerText;  // hex digits; at most 64 bytes are written
  bool operator==(const TZemSenderFrame&) const = default;
};

using TZemSenderFrames = std::vector<TZemSenderFrame>;

inline constexpr size_t kAlarmRecordSize = 64;
inline constexpr size_t kAlarmTextMax = 60;

struct TAlarmDecodeRecord {
  int32_t Defined = 0;  // all bits set once a record for the entry was read
  std::array<int32_t, 4> Values{};
  std::array<std::string, 4> Texts;  // raw bytes, at most 60 each
  bool operator==(const TAlarmDecodeRecord&) const = default;
};

using TAlarmDecodeRecords = std::array<TAlarmDecodeRecord, 256>;

struct TZemSender {
  int32_t Mode = 0;
  int32_t Enabled = 0;  // 0: sender off
  int32_t Param658 = 0;
  int32_t Flag659 = 0;
  int32_t Number659 = 0;
  int32_t Param662 = 0;
  int32_t Param663 = 0;
  bool HasAlarms = false;
  bool Flag659High = false;
  int32_t Param660 = 0;
  int32_t Param661 = 0;
  int32_t BlockPosition = 0;
  int32_t BlockLength = 0;
  int32_t AlarmPosition = 0;
  int32_t AlarmCount = 0;
  bool Option7 = false, Option5 = false, Option6 = false, Option3 = false, Option4 = false, Option2 = false,
       Option1 = false;
  std::array<TSenderTimeEntry, 8> TimeEntries;  // entries 1 to 8 at indexes 0 to 7
  std::array<TZemSenderFrames, 4> Frames;
  std::array<TSenderChannelEntry, 8> Channels;
  TAlarmDecodeRecords Alarms;
  bool operator==(const TZemSender&) const = default;
};

// The header. Byte 657 = 0 changes nothing else; a header whose block lies
// outside 768-32768 / 80-8192 bytes or whose bytes 661-663 lie outside
// 64-127 turns the sender off.
void DecodeSender(std::string_view AImage, TZemSender& ASender);
// The time entries and frame lists at BlockPosition and, with HasAlarms, the
// alarm records (the alarm table is cleared first). False when the block, a
// table, a frame or an alarm record claims more than the image text holds,
// or an alarm record's text is longer than the 60 bytes its record holds.
bool DecodeSenderBlock(std::string_view AImage, TZemSender& ASender);
// Writes the header, the block and the alarm records, and sets BlockLength,
// AlarmPosition and AlarmCount. Send texts over 128 bytes and answer texts
// over 64 are shortened to those lengths, in the record too. Writes nothing
// and returns false when the sender cannot be written (see
// CanEncodeSender).
bool EncodeSender(std::string& AImage, TZemSender& ASender);
// Whether EncodeSender would write: the block starts at 768 or later (past
// the image header), every number fits its place, no list has more than 255
// frames, every text is whole hex bytes, every alarm text has at most 60
// bytes, and the block and the alarm records fit in the image text.
bool CanEncodeSender(const std::string& AImage, const TZemSender& ASender);
// Bytes the block takes when written, and the number of alarm records.
int SenderBlockSize(const TZemSender& ASender);
int SenderAlarmCount(const TZemSender& ASender);
void CopySender(const TZemSender& ASource, TZemSender& ADest);

// One frame list: c frames whose position table is at ATable.
bool ReadSenderFrames(std::string_view AImage, int ATable, int ACount, TZemSenderFrames& AFrames);
// Writes the frames of one list with its table at AAt; returns the position
// after its last frame.
int WriteSenderFrames(std::string& AImage, int AAt, TZemSenderFrames& AFrames);
bool DecodeAlarmRecords(std::string_view AImage, TZemSender& ASender);
void EncodeAlarmRecords(std::string& AImage, TZemSender& ASender);

}  // namespace zem
