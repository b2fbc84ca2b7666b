/*
 * Decodes and encodes the sender settings: fixed bytes from image position 656 on, a block at
 * BlockPosition with eight time entries and four frame lists, and an optional table of alarm
 * records after the block. DecodeSender reads the fixed bytes and clears Enabled when the block
 * fields are out of range. DecodeSenderBlock then reads the block and, when HasAlarms is set, the
 * alarm table. EncodeSender checks everything with CanEncodeSender first, then writes the fixed
 * bytes, the time entries, the frame lists packed from BlockPosition + 76, and the alarm records.
 * It stores the resulting BlockLength, AlarmPosition and AlarmCount back into the sender.
 */
#include "controller/RCSender.h"

#include <algorithm>

#include "core/ImageFields.h"
#include "core/ImageHex.h"

namespace zem {

namespace {

// Eight time entries of 8 bytes (64), four count bytes (64..67) and four table words (68..75) give
// 76.
constexpr int kBlockHeader = 76;
// Longer texts count as these caps in sizing and are cut to them when written.
constexpr size_t kMaxSendBytes = 128;
constexpr size_t kMaxAnswerBytes = 64;

using image_fields::ToBcd;

// The time of day of the hour and minute bytes at hourAt and minuteAt, each
// read as value format 0 (a digit A-F makes that value 0); the zero time
// when they form no time of day.
TDateTime TimeOfDay(std::string_view image, int hourAt, int minuteAt) {
  // A byte past the text, or one that is no hex pair, is a block that does
  // not decode.
  (void)ReadImageByte(image, static_cast<size_t>(hourAt));
  (void)ReadImageByte(image, static_cast<size_t>(minuteAt));
  const int h = image_fields::BcdValueAt(image, static_cast<size_t>(hourAt));
  const int m = image_fields::BcdValueAt(image, static_cast<size_t>(minuteAt));
  // An hour of 24 or more or a minute of 60 or more gives the zero time.
  if (h < 0 || m < 0 || h >= 24 || m >= 60) return 0;
  return EncodeTime(h, m, 0, 0);
}

bool IsHexBytes(const std::string& text) {
  // An odd length cannot be whole bytes; length caps are applied only when writing.
  if (text.size() % 2 != 0) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return IsHexDigit(c); });
}

using image_fields::Fits;

// The 9 fixed bytes are two words, three bytes and the two text length bytes. A 300-byte send text
// counts as 128.
int FrameBytes(const TZemSenderFrame& f) {
  return 9 + static_cast<int>(std::min(f.SendText.size() / 2, kMaxSendBytes)) +
         static_cast<int>(std::min(f.AnswerText.size() / 2, kMaxAnswerBytes));
}

using image_fields::WriteText;

}  // namespace

void DecodeSender(std::string_view AImage, TZemSender& ASender) {
  ASender.Enabled = ImageByteOrZero(AImage, 657);
  // With Enabled 0 every other field keeps whatever it held before.
  if (ASender.Enabled == 0) return;
  const int mode = ImageByteOrZero(AImage, 656);
  // Bit 0 is Mode; bits 1 to 7 are the seven options.
  ASender.Mode = mode & 1;
  ASender.Option1 = (mode & 0x02) != 0;
  ASender.Option2 = (mode & 0x04) != 0;
  ASender.Option3 = (mode & 0x08) != 0;
  ASender.Option4 = (mode & 0x10) != 0;
  ASender.Option5 = (mode & 0x20) != 0;
  ASender.Option6 = (mode & 0x40) != 0;
  ASender.Option7 = (mode & 0x80) != 0;
  ASender.Param658 = ImageByteOrZero(AImage, 658);
  const int flags = ImageByteOrZero(AImage, 659);
  // Byte 659: bit 0 Flag659, bits 1-5 Number659, bit 6 HasAlarms, bit 7 Flag659High.
  ASender.Flag659 = flags & 1;
  ASender.Number659 = (flags >> 1) & 0x1F;
  ASender.HasAlarms = (flags & 0x40) != 0;
  ASender.Flag659High = (flags & 0x80) != 0;
  ASender.Param660 = ImageByteOrZero(AImage, 660);
  ASender.Param661 = ImageByteOrZero(AImage, 661);
  ASender.Param662 = ImageByteOrZero(AImage, 662);
  ASender.Param663 = ImageByteOrZero(AImage, 663);
  ASender.BlockPosition = ImageWordOrZero(AImage, 664);
  ASender.BlockLength = ImageWordOrZero(AImage, 666);
  ASender.AlarmPosition = ImageWordOrZero(AImage, 668);
  ASender.AlarmCount = ImageWordOrZero(AImage, 670);
  const auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  // Out-of-range block fields only clear Enabled; the values read stay, and the channels are still
  // read.
  if (!in(ASender.BlockPosition, 768, 32768) || !in(ASender.BlockLength, 80, 8192) ||
      !in(ASender.Param661, 64, 127) || !in(ASender.Param662, 64, 127) || !in(ASender.Param663, 64, 127))
    ASender.Enabled = 0;
  for (size_t i = 0; i < 8; ++i) {
    const int b = ImageByteOrZero(AImage, 675 + i);
    // Top two bits are Kind, the low six Number.
    ASender.Channels[i].Kind = static_cast<uint8_t>(b >> 6);
    ASender.Channels[i].Number = b & 0x3F;
  }
}

bool ReadSenderFrames(std::string_view AImage, int ATable, int ACount, TZemSenderFrames& AFrames) {
  // The list is sized first; on a failure the frames not reached stay default.
  AFrames.assign(static_cast<size_t>(ACount), TZemSenderFrame{});
  try {
    for (int j = 0; j < ACount; ++j) {
      TZemSenderFrame& f = AFrames[static_cast<size_t>(j)];
      // The table holds one word per frame: that frame's image position.
      const int at = ReadImageWord(AImage, ATable + 2 * j);
      f.Word0 = ReadImageWord(AImage, at);
      f.Word2 = ReadImageWord(AImage, at + 2);
      f.Byte4 = ReadImageByte(AImage, at + 4);
      f.Byte5 = ReadImageByte(AImage, at + 5);
      f.Byte6 = ReadImageByte(AImage, at + 6);
      const size_t s = ReadImageByte(AImage, at + 7);
      // Byte positions double into text offsets. The explicit check is needed because substr would
      // return a shorter text instead of failing.
      const size_t sendAt = 2 * (static_cast<size_t>(at) + 8);
      if (sendAt + 2 * s > AImage.size()) return false;
      f.SendText = std::string(AImage.substr(sendAt, 2 * s));
      // The answer length byte sits right after the send bytes.
      const size_t a = ReadImageByte(AImage, at + 8 + s);
      const size_t answerAt = 2 * (static_cast<size_t>(at) + 9 + s);
      if (answerAt + 2 * a > AImage.size()) return false;
      f.AnswerText = std::string(AImage.substr(answerAt, 2 * a));
    }
  } catch (const EImageConvertError&) {
    return false;
  }
  return true;
}

bool DecodeAlarmRecords(std::string_view AImage, TZemSender& ASender) {
  // A new image's alarm table holds only what its records say.
  ASender.Alarms = TAlarmDecodeRecords{};
  size_t a = static_cast<size_t>(ASender.AlarmPosition);
  for (int r = 0; r < ASender.AlarmCount; ++r, a += kAlarmRecordSize) {
    if (2 * (a + kAlarmRecordSize) > AImage.size()) return false;
    // Record layout: byte 0 event index, 1 selector, 2 value, 3 text length, 4 on text.
    const int e = HexPairValue(AImage, 2 * a);
    const int selector = HexPairValue(AImage, 2 * (a + 1));
    const int t = HexPairValue(AImage, 2 * (a + 3));
    // A record that is not hex ends the table; the records before it stay
    // decoded.
    if (e < 0 || selector < 0 || t < 0) break;
    // A text longer than its record would run into the next one: the table
    // is damaged, and neither a cut text nor the records after it could be
    // written back as the controller holds them.
    if (static_cast<size_t>(t) > kAlarmTextMax) return false;
    // Selector bit 0 gives 1 and bit 7 gives 2. Example: 0x81 gives slot 3 and 0x80 slot 2.
    const size_t u = static_cast<size_t>((selector & 1) + ((selector >> 6) & 2));
    TAlarmDecodeRecord& rec = ASender.Alarms[static_cast<size_t>(e)];
    // -1 marks the event as having at least one record.
    rec.Defined = -1;
    rec.Values[u] = ImageByteOrZero(AImage, a + 2);
    // Texts are stored as raw bytes, not hex; EncodeAlarmRecords turns them back into hex.
    rec.Texts[u] = HexToBytesLoose(AImage.substr(2 * (a + 4), 2 * static_cast<size_t>(t)));
  }
  return true;
}

bool DecodeSenderBlock(std::string_view AImage, TZemSender& ASender) {
  const int s = ASender.BlockPosition;
  try {
    for (int i = 0; i < 8; ++i) {
      TSenderTimeEntry& entry = ASender.TimeEntries[static_cast<size_t>(i)];
      // Each entry is 8 bytes: two words, then minute and hour of Time1 at +4/+5 and of Time2 at
      // +6/+7.
      const int at = s + 8 * i;
      entry.Value1 = ReadImageWord(AImage, at);
      entry.Value2 = ReadImageWord(AImage, at + 2);
      entry.Time1 = TimeOfDay(AImage, at + 5, at + 4);
      entry.Time2 = TimeOfDay(AImage, at + 7, at + 6);
    }
    for (int k = 0; k < 4; ++k) {
      const int table = ReadImageWord(AImage, s + 68 + 2 * k);
      const int count = ReadImageByte(AImage, s + 64 + k);
      ASender.Frames[static_cast<size_t>(k)].clear();
      // A count of 0 leaves the list empty and its table word unread.
      if (count > 0 && !ReadSenderFrames(AImage, table, count, ASender.Frames[static_cast<size_t>(k)])) return false;
    }
  } catch (const EImageConvertError&) {
    return false;
  }
  // Without HasAlarms, Alarms keeps what it held.
  if (ASender.HasAlarms) return DecodeAlarmRecords(AImage, ASender);
  return true;
}

int SenderBlockSize(const TZemSender& ASender) {
  int size = kBlockHeader;
  for (const TZemSenderFrames& list : ASender.Frames) {
    if (list.empty()) continue;
    // A non-empty list adds a table word per frame plus the frames. One list of 2 frames, each
    // with 4 send and 2 answer bytes, gives 76 + 4 + 2 × 15 = 110.
    size += 2 * static_cast<int>(list.size());
    for (const TZemSenderFrame& f : list) size += FrameBytes(f);
  }
  return size;
}

// One record per non-empty text, the same records EncodeAlarmRecords writes.
int SenderAlarmCount(const TZemSender& ASender) {
  int n = 0;
  for (const TAlarmDecodeRecord& rec : ASender.Alarms)
    for (const std::string& text : rec.Texts) n += text.empty() ? 0 : 1;
  return n;
}

bool CanEncodeSender(const std::string& AImage, const TZemSender& ASender) {
  const TZemSender& s = ASender;
  // The lower bound matches the range DecodeSender accepts; the upper limit is the end check
  // below.
  if (s.BlockPosition < 768) return false;
  if (!Fits(s.Mode, 1) || !Fits(s.Enabled, 255) || !Fits(s.Param658, 255) || !Fits(s.Flag659, 1) ||
      !Fits(s.Number659, 31) || !Fits(s.Param660, 255) || !Fits(s.Param661, 255) || !Fits(s.Param662, 255) ||
      !Fits(s.Param663, 255))
    return false;
  for (const TSenderChannelEntry& c : s.Channels)
    if (!Fits(c.Kind, 3) || !Fits(c.Number, 63)) return false;
  for (const TSenderTimeEntry& t : s.TimeEntries)
    if (!Fits(t.Value1, 0xFFFF) || !Fits(t.Value2, 0xFFFF)) return false;
  for (const TZemSenderFrames& list : s.Frames) {
    if (list.size() > 255) return false;
    for (const TZemSenderFrame& f : list)
      if (!Fits(f.Word0, 0xFFFF) || !Fits(f.Word2, 0xFFFF) || !Fits(f.Byte4, 255) || !Fits(f.Byte5, 255) ||
          !Fits(f.Byte6, 255) || !IsHexBytes(f.SendText) || !IsHexBytes(f.AnswerText))
        return false;
  }
  long long end = static_cast<long long>(s.BlockPosition) + SenderBlockSize(s);
  if (s.HasAlarms) {
    for (const TAlarmDecodeRecord& rec : s.Alarms) {
      for (size_t u = 0; u < 4; ++u)
        if (!rec.Texts[u].empty() && (rec.Texts[u].size() > kAlarmTextMax || !Fits(rec.Values[u], 255))) return false;
    }
    // Alarm records follow the block directly.
    end += static_cast<long long>(kAlarmRecordSize) * SenderAlarmCount(s);
  }
  // Every position the block holds is a 16-bit word.
  return end <= 65536 && 2 * end <= static_cast<long long>(AImage.size());
}

// Writes c table words at AAt, the frames right after them, and returns the position after the
// last frame. The frames are non-const because overlong texts are cut in place.
int WriteSenderFrames(std::string& AImage, int AAt, TZemSenderFrames& AFrames) {
  const int c = static_cast<int>(AFrames.size());
  int f = AAt + 2 * c;
  for (int j = 0; j < c; ++j) {
    TZemSenderFrame& frame = AFrames[static_cast<size_t>(j)];
    WriteImageWord(AImage, AAt + 2 * j, f);
    WriteImageWord(AImage, f, frame.Word0);
    WriteImageWord(AImage, f + 2, frame.Word2);
    WriteImageByte(AImage, f + 4, frame.Byte4);
    WriteImageByte(AImage, f + 5, frame.Byte5);
    WriteImageByte(AImage, f + 6, frame.Byte6);
    // Cutting the record itself keeps it equal to what the image now holds.
    if (frame.SendText.size() / 2 > kMaxSendBytes) frame.SendText.resize(2 * kMaxSendBytes);
    const size_t s = frame.SendText.size() / 2;
    WriteImageByte(AImage, f + 7, s);
    WriteText(AImage, f + 8, frame.SendText);
    // f now points at the answer length byte.
    f += 8 + static_cast<int>(s);
    if (frame.AnswerText.size() / 2 > kMaxAnswerBytes) frame.AnswerText.resize(2 * kMaxAnswerBytes);
    const size_t a = frame.AnswerText.size() / 2;
    WriteImageByte(AImage, f, a);
    WriteText(AImage, f + 1, frame.AnswerText);
    f += 1 + static_cast<int>(a);
  }
  return f;
}

void EncodeAlarmRecords(std::string& AImage, TZemSender& ASender) {
  // The count is rebuilt from the texts actually written.
  ASender.AlarmCount = 0;
  size_t a = static_cast<size_t>(ASender.AlarmPosition);
  for (size_t e = 0; e < ASender.Alarms.size(); ++e) {
    const TAlarmDecodeRecord& rec = ASender.Alarms[e];
    for (size_t u = 0; u < 4; ++u) {
      const std::string& text = rec.Texts[u];
      if (text.empty()) continue;
      // The whole record is written, so nothing of an older record stays
      // behind its text.
      std::string record(kAlarmRecordSize, '\0');
      record[0] = static_cast<char>(e);
      // Inverse of the decode: slot bit 0 to selector bit 0, slot bit 1 to bit 7; slot 3 gives
      // 0x81.
      record[1] = static_cast<char>((u & 1) + ((u & 2) << 6));
      record[2] = static_cast<char>(rec.Values[u]);
      // Fits in the record, as CanEncodeSender checked against kAlarmTextMax.
      record[3] = static_cast<char>(text.size());
      record.replace(4, text.size(), text);
      WriteText(AImage, a, BytesToHexUpper(record));
      a += kAlarmRecordSize;
      ++ASender.AlarmCount;
    }
  }
}

bool EncodeSender(std::string& AImage, TZemSender& ASender) {
  if (!CanEncodeSender(AImage, ASender)) return false;
  TZemSender& z = ASender;
  const int s = z.BlockPosition;
  WriteImageByte(AImage, 657, z.Enabled);
  WriteImageByte(AImage, 656,
                 z.Mode | (z.Option1 ? 0x02 : 0) | (z.Option2 ? 0x04 : 0) | (z.Option3 ? 0x08 : 0) |
                     (z.Option4 ? 0x10 : 0) | (z.Option5 ? 0x20 : 0) | (z.Option6 ? 0x40 : 0) |
                     (z.Option7 ? 0x80 : 0));
  WriteImageByte(AImage, 658, z.Param658);
  WriteImageByte(AImage, 659,
                 (z.Flag659 & 1) | ((z.Number659 & 0x1F) << 1) | (z.HasAlarms ? 0x40 : 0) | (z.Flag659High ? 0x80 : 0));
  WriteImageByte(AImage, 660, z.Param660);
  WriteImageByte(AImage, 661, z.Param661);
  WriteImageByte(AImage, 662, z.Param662);
  WriteImageByte(AImage, 663, z.Param663);
  WriteImageWord(AImage, 664, s);
  for (size_t i = 0; i < 8; ++i) {
    const TSenderChannelEntry& c = z.Channels[i];
    // A Number of 0 writes 0 whatever the Kind, so it decodes as Kind 0.
    WriteImageByte(AImage, 675 + i, c.Number == 0 ? 0 : (c.Kind << 6) + c.Number);
  }
  for (int i = 0; i < 8; ++i) {
    const TSenderTimeEntry& t = z.TimeEntries[static_cast<size_t>(i)];
    const int at = s + 8 * i;
    const TTimeParts t1 = DecodeTime(t.Time1), t2 = DecodeTime(t.Time2);
    WriteImageWord(AImage, at, t.Value1);
    WriteImageWord(AImage, at + 2, t.Value2);
    // Minute before hour, the order TimeOfDay reads them in.
    WriteImageByte(AImage, at + 4, ToBcd(t1.Minute));
    WriteImageByte(AImage, at + 5, ToBcd(t1.Hour));
    WriteImageByte(AImage, at + 6, ToBcd(t2.Minute));
    WriteImageByte(AImage, at + 7, ToBcd(t2.Hour));
  }
  // Frame lists start right after the fixed 76-byte header.
  int w = s + kBlockHeader;
  for (int k = 0; k < 4; ++k) {
    TZemSenderFrames& list = z.Frames[static_cast<size_t>(k)];
    WriteImageByte(AImage, s + 64 + k, list.size());
    if (list.empty()) {
      // An empty list gets table word 0 and no space.
      WriteImageWord(AImage, s + 68 + 2 * k, 0);
      continue;
    }
    WriteImageWord(AImage, s + 68 + 2 * k, w);
    w = WriteSenderFrames(AImage, w, list);
  }
  // The length comes from what was written, so it includes the frames.
  z.BlockLength = w - s;
  WriteImageWord(AImage, 666, z.BlockLength);
  if (z.HasAlarms) {
    // The alarm table starts right after the block.
    z.AlarmPosition = w;
    WriteImageWord(AImage, 668, w);
    EncodeAlarmRecords(AImage, z);
    WriteImageWord(AImage, 670, z.AlarmCount);
  } else {
    z.AlarmPosition = 0;
    z.AlarmCount = 0;
    WriteImageWord(AImage, 668, 0);
    WriteImageWord(AImage, 670, 0);
  }
  return true;
}

void CopySender(const TZemSender& ASource, TZemSender& ADest) {
  // The frame lists are vectors of values: the copy shares nothing.
  ADest = ASource;
}

}  // namespace zem
