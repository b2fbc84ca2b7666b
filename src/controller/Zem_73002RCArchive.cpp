// The 7300.2RC controller's archive bases: finding, counting, reading and
// decoding the records of the image object's CurrentBase, describing a base,
// and setting the clock without stepping back over a poll boundary.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "controller/Zem_73002RC.h"
#include "core/HexText.h"
#include "core/ImageFields.h"
#include "core/Mathem.h"

namespace zem {

namespace {

using image_fields::FromBcd;
using image_fields::ToBcd;

// Bit i of a 256-bit set, lowest bit first within each byte: i = 10 reads bit 2 of byte 1. The
// callers stop below the base's AdapterCount (at most 255), so the index stays inside the 32
// bytes.
bool BitSet(const std::array<uint8_t, 32>& set, size_t i) { return ((set[i / 8] >> (i % 8)) & 1) != 0; }

// TDateTime counts days, so one second is 1/86400 of a day.
constexpr double kSecond = 1.0 / 86400;

// Type codes of the single PLC-linked meters (TMercury200PLC, TMercury230PLC).
constexpr uint8_t kMercury200PLCType = 29;
constexpr uint8_t kMercury230PLCType = 30;

}  // namespace

// The request carries the command, the base number, DateEnd + 1, and then one BCD byte for each
// date field from DateFirst up to DateEnd - 1. For example, DateFirst 3 and DateEnd 5 at 14:05
// send the hour and minute as 14 05, followed by the closing 00.
int TZem73002RC::FindRecord(TDateTime ADate) {
  // A zero or negative moment answers -1 and sends nothing.
  if (ADate <= 0) return -1;
  const TArchiveBaseDesc& d = Eprom()->CurrentBaseDesc();
  // DateEnd bounds the loop over the seven fields below, so a value above 7 is refused before any
  // request.
  if (d.DateEnd > 7) throw std::out_of_range("date fields of the base");
  const TDateParts date = DecodeDate(ADate);
  const TTimeParts time = DecodeTime(ADate);
  // Field order is two-digit year, month, day, hour, minute, second, millisecond; the base's
  // DateFirst..DateEnd window picks the ones sent.
  const int fields[7] = {date.Year % 100, date.Month, date.Day, time.Hour, time.Minute, time.Second, time.MSec};
  std::string request =
      HexByte(ctl::kFindBaseRecord) + HexByte(static_cast<unsigned>(Eprom()->CurrentBase)) + HexByte(d.DateEnd + 1u);
  for (int i = d.DateFirst; i < d.DateEnd; ++i) request += HexByte(static_cast<unsigned>(ToBcd(fields[i])));
  request += "00";  // closes the fields
  return SearchRecord(request, TShortReply::kThrows);
}

int TZem73002RC::ReadCurrentRecordNumber() {
  (void)Eprom()->CurrentBaseDesc();  // a base outside 0-7 is the caller's error
  return ReadRecordNumberReply(HexByte(ctl::kReadBaseCurrentRecordNumber) +
                               HexByte(static_cast<unsigned>(Eprom()->CurrentBase)));
}

int TZem73002RC::ReadMaxRecords() {
  (void)Eprom()->CurrentBaseDesc();  // a base outside 0-7 is the caller's error
  return ReadRecordCountReply(HexByte(ctl::kReadBaseMaxRecords) + HexByte(static_cast<unsigned>(Eprom()->CurrentBase)),
                              TEmptyArchive::kRefused);
}

// The record is read in pieces of at most BlockSize bytes. Each request names the base, the record
// number (two bytes, low first), the offset inside the record and the piece length. A 100-byte
// record with a block of 64 takes two requests: offset 0 length 64, then offset 64 length 36.
std::unique_ptr<TZemRecord> TZem73002RC::ReadRecord(int ANumber) {
  const TArchiveBaseDesc& d = Eprom()->CurrentBaseDesc();
  const int length = static_cast<int>(d.RecordLength);
  if (length <= 0) throw std::out_of_range("record length of the base");
  // A BlockSize of zero or less is taken as 1, so the divisions below stay defined.
  const int block = std::max<int>(1, BlockSize());
  const int blocks = length / block + (length % block ? 1 : 0);
  const std::string base = HexByte(static_cast<unsigned>(Eprom()->CurrentBase));
  BeginAction(0, "Чтение записи № " + std::to_string(ANumber + 1), 2 * length, 1);
  RestartDetail();
  std::string data;
  for (int j = 0; j < blocks; ++j) {
    const int len = std::min(block, length - j * block);
    // Per-block progress detail is shown only when there are more than nine pieces.
    if (blocks > 9) BeginDetail("Блок №" + std::to_string(j + 1));
    Transact(HexByte(ctl::kReadBaseRecord) + base + LeHex(static_cast<uint32_t>(ANumber), 2) +
                 LeHex(static_cast<uint32_t>(j * block), 2) + LeHex(static_cast<uint32_t>(len), 1),
             1, Transactions());
    if (blocks > 9) EndDetail();
    // The first failed piece ends the loop; Succeeded() then stays false, nothing is decoded and
    // nullptr is returned.
    if (!Succeeded()) break;
    const std::string p = GetReplyPayload();
    // The first four hex characters of each payload are dropped before appending; a payload of
    // four characters or fewer adds nothing.
    if (p.size() > 4) data += p.substr(4);
  }
  std::unique_ptr<TZemRecord> record;
  if (Succeeded()) {
    // DecodeRecord demands exactly 2 x RecordLength hex characters, so a short read ends in
    // rcRecordLengthBad.
    record = DecodeRecord(data);
    // DecodeRecord cannot know the number, so it is set here.
    if (record) record->Number = ANumber;
  }
  EndDetail();
  return record;
}

// Counts the adapters that exist and whose bit is set, looking only at indices below both the
// base's AdapterCount and the adapter list size. DecodeRecord uses this count to size a periodic
// record.
int TZem73002RC::CountBaseAdapters() const {
  const TZem73002RCEprom& e = *Eprom();
  const TArchiveBaseDesc& d = e.CurrentBaseDesc();
  const size_t last = std::min<size_t>(d.AdapterCount, e.Adapters.size());
  int n = 0;
  for (size_t i = 0; i < last; ++i)
    if (e.Adapters[i] && BitSet(d.AdapterSet, i)) ++n;
  return n;
}

// AData is hex text, two characters per byte. The checks run in order: base type, length, check
// byte, date start, date fields; each failure sets its own result.
std::unique_ptr<TZemRecord> TZem73002RC::DecodeRecord(const std::string& AData) {
  SetResult(rcOK);
  const TZem73002RCEprom& e = *Eprom();
  const TArchiveBaseDesc& d = e.CurrentBaseDesc();
  const uint8_t type = d.BaseType;
  // Unused and archive bases hold no records here, so they get rcIdentError and nullptr.
  if (type != kBasePeriodic && type != kBaseEvents && type != kBaseJournal && type != kBaseOnChange) {
    SetResult(rcIdentError.Code, "неверный тип базы");
    return nullptr;
  }
  const size_t length = d.RecordLength;
  if (length == 0 || AData.size() != 2 * length) {
    SetResult(rcRecordLengthBad);
    return nullptr;
  }
  auto rec = TZemRecord::Create();
  // The last byte is the check byte over the first length - 1 bytes. On a mismatch the record is
  // still returned with both values, but without a date or values.
  rec->StoredCheck = static_cast<uint8_t>(ImageByteOrZero(AData, length - 1));
  rec->ComputedCheck = image_fields::CheckByte(image_fields::HexByteSum(AData, 0, length - 1));
  if (rec->StoredCheck != rec->ComputedCheck) {
    SetResult(rcRecordChecksumBad);
    return rec;
  }
  if (d.DateFirst != 0) {
    SetResult(rcRecordDateBad.Code, "дата должна начинаться с года");
    return rec;
  }
  const size_t dEnd = d.DateEnd;
  int f[6] = {0, 0, 0, 0, 0, 0};
  // At most six date fields (no milliseconds) can be read, and the status byte at dEnd must still
  // lie inside the record. With DateEnd 5, year to minute are read and the seconds stay 0.
  bool valid = dEnd <= 6 && dEnd < length;
  for (size_t i = 0; valid && i < dEnd; ++i) {
    // FromBcd answers a negative value for a byte that is not BCD, which ends the loop and marks
    // the date bad.
    f[i] = FromBcd(ImageByteOrZero(AData, i));
    valid = f[i] >= 0;
  }
  TDateTime moment = 0;
  // A field set that does not form a real moment (month 13, say) leaves DateTime 0 with
  // rcRecordDateBad.
  if (!valid || !TryEncodeDateTime(image_fields::FullYear(f[0]), f[1], f[2], f[3], f[4], f[5], 0, moment)) {
    rec->DateTime = 0;
    SetResult(rcRecordDateBad);
    return rec;
  }
  rec->DateTime = moment;
  // Number of bytes in the adapter bitmap, one bit per adapter of the base: 19 adapters take 3
  // bytes. AdapterCount is at most 255, so m is at most 32.
  const size_t m = (static_cast<size_t>(d.AdapterCount) + 7) / 8;
  const auto field = [&](size_t at, uint8_t format, uint8_t size) {
    return HexToValue(ExtractHexField(AData, static_cast<uint16_t>(at), size), format, size);
  };

  // Layout: date fields, one status byte, m bitmap bytes, then one block per selected adapter in
  // list order.
  if (type == kBasePeriodic || type == kBaseOnChange) {
    rec->Status = static_cast<uint8_t>(ImageByteOrZero(AData, dEnd));
    rec->Clear(static_cast<uint16_t>(CountBaseAdapters()));
    size_t p = dEnd + 1 + m;
    uint16_t k = 0;
    // Only adapters that exist and have a bit within the base's count are
    // in the record; bits beyond them are not read.
    const size_t last = std::min<size_t>(d.AdapterCount, e.Adapters.size());
    for (size_t i = 0; i < last; ++i) {
      if (!BitSet(d.AdapterSet, i)) continue;
      auto* a = dynamic_cast<TParametersAdapter*>(e.Adapters[i].get());
      if (!a) continue;
      // p moves on by the adapter's full size even when its block does not decode, so later
      // adapters keep their offsets.
      if (auto block = DecodeAdapterRecordBlock(AData, *a, p, moment, dEnd + 1, i)) {
        const uint8_t code = a->Attributes.TypeCode;
        if (code == kMercury200PLCType || code == kMercury230PLCType) {
          // A PLC-linked meter marks a value it could not read with all four
          // low bits set.
          for (size_t j : {3u, 9u, 15u, 21u}) {
            // Only parameters 3, 9, 15 and 21 are tested, and only when selected and numeric; any
            // one with its low four bits all set marks the whole block unusable.
            if (j >= static_cast<size_t>(a->ParameterCount) || !a->Parameters[j].Selected) continue;
            if (j >= block->Values.size() || !block->Values[j].Value.IsNumeric()) continue;
            const auto v = static_cast<int64_t>(block->Values[j].Value.AsExtended());
            if ((v & 15) == 15) block->Usable = 0;
          }
        }
        // k numbers the slots in the order of the selected adapters.
        rec->SetDataBlock(k, std::move(block));
      }
      p += a->TotalSize(true);
      ++k;
    }
    return rec;
  }

  // Event and journal bases hold a single block per record.
  auto block = std::make_unique<TZemDataBlock>();
  block->DateTime = moment;
  block->Status = 0;
  block->Usable = 1;
  // Event layout: event byte at dEnd, then a flags byte (bit 0 goes to value 1, bit 7 to value 2),
  // then two bitmaps of m bytes. Each bitmap is read four bytes per value, plus a shorter
  // remainder. Since m is at most 32, they fill values 3-10 and 11-18, leaving 19 for the extra
  // field.
  if (type == kBaseEvents) {
    block->SetValueCount(20);
    const int flags = ImageByteOrZero(AData, dEnd + 1);
    block->Values[0].Value = Variant(static_cast<int32_t>(ImageByteOrZero(AData, dEnd)));
    block->Values[1].Value = Variant(static_cast<int32_t>(flags & 1));
    block->Values[2].Value = Variant(static_cast<int32_t>((flags >> 7) & 1));
    const auto bits = [&](size_t from, size_t firstValue) {
      size_t v = firstValue;
      for (size_t w = 0; w < m / 4; ++w) block->Values[v++].Value = field(from + 4 * w, 1, 4);
      if (m % 4 > 0) block->Values[v].Value = field(from + 4 * (m / 4), 1, static_cast<uint8_t>(m % 4));
    };
    bits(dEnd + 2, 3);
    bits(dEnd + 2 + m, 11);
    // ExtraSize comes from the high nibble of the base's memory byte, so the extra field is at
    // most 15 bytes long.
    if (d.ExtraSize > 0) block->Values[19].Value = field(dEnd + 2 + 2 * m, 2, static_cast<uint8_t>(d.ExtraSize));
  } else {
    // Journal layout: the event code at dEnd and eight bytes after it. Events 0x80, 0x81 and 0x85
    // read those bytes with format 0, the others with format 1.
    block->SetValueCount(9);
    const int event = ImageByteOrZero(AData, dEnd);
    const bool bcd = event == 0x80 || event == 0x81 || event == 0x85;
    block->Values[0].Value = field(dEnd, 1, 1);
    for (size_t j = 1; j < 9; ++j) block->Values[j].Value = field(dEnd + j, bcd ? 0 : 1, 1);
  }
  rec->SetDataBlock(0, std::move(block));
  return rec;
}

// Only an archive-type base is asked. Reply bytes 1-9 give record length, memory type, a
// three-byte start address, a two-byte record count and a two-byte current record, each low byte
// first. Start bytes 00 10 02 give 0x021000 = 135168.
void TZem73002RC::ReadBaseInfo(int AIndex, TArchiveInfo& AInfo) {
  BeginAction(0, "Чтение информации о базе", 15, 1);
  RestartDetail();
  const TArchiveBaseDesc& d = Eprom()->CurrentBaseDesc();
  if (d.BaseType != kBaseArchive) {
    SetResult(rcError.Code, "неверный тип базы");
  } else {
    Transact(HexByte(ctl::kReadBaseInfo) + HexByte(static_cast<unsigned>(Eprom()->CurrentBase)) +
                 HexByte(static_cast<unsigned>(AIndex)),
             1, Transactions());
    if (Succeeded()) {
      // b[0] stays unused, so b[i] matches reply byte i.
      int b[10];
      bool complete = true;
      for (size_t i = 1; i < 10; ++i) {
        b[i] = ReplyByte(i);
        complete = complete && b[i] >= 0;
      }
      // If any byte is missing (ReplyByte below 0), the result is rcBadValueFormat and AInfo is
      // left untouched.
      if (!complete) {
        SetResult(rcBadValueFormat);
      } else {
        AInfo.RecordLength = b[1];
        AInfo.MemoryType = static_cast<uint8_t>(b[2]);
        AInfo.StartAddress = static_cast<uint32_t>(b[3] + 256 * b[4] + 65536 * b[5]);
        AInfo.RecordCount = b[6] + 256 * b[7];
        AInfo.CurrentRecord = b[8] + 256 * b[9];
        AInfo.TotalBytes = AInfo.RecordLength * AInfo.RecordCount;
      }
    }
  }
  EndDetail();
}

// Archive bases describe themselves on request. Other bases combine the image descriptor with the
// current record number from the controller; when that request fails, AInfo is left unchanged.
void TZem73002RC::GetArchiveInfo(int AIndex, TArchiveInfo& AInfo) {
  const TArchiveBaseDesc& d = Eprom()->CurrentBaseDesc();
  if (d.BaseType == kBaseArchive) {
    ReadBaseInfo(AIndex, AInfo);
    return;
  }
  const int current = ReadCurrentRecordNumber();
  if (!Succeeded()) return;
  AInfo.MemoryType = d.MemoryType;
  AInfo.RecordLength = static_cast<int32_t>(d.RecordLength);
  AInfo.StartAddress = d.StartAddress;
  // A base with MaxRecords 0 is reported as holding one record.
  AInfo.RecordCount = d.MaxRecords == 0 ? 1 : static_cast<int32_t>(d.MaxRecords);
  AInfo.CurrentRecord = current;
  AInfo.TotalBytes = AInfo.RecordLength * AInfo.RecordCount;
}

// The clock is set to the computer's current time plus two thirds of ADelay. An exception applies
// when ATime lies ahead and a poll moment of a periodic or on-change base falls between now and
// ATime: then the clock goes to one second past that moment, and the answer is false.
bool TZem73002RC::SetClockAligned(TDateTime ATime, TDateTime ADelay) {
  const TZem73002RCEprom& e = *Eprom();
  const TArchiveBaseDesc& b = e.CurrentBaseDesc();
  const TDateTime began = Now();
  const TDateTime given = ATime;
  int attempts = 0;

  // A poll time of the image as a moment of the base period around ATime.
  const auto align = [&](double x, TDateTime now) -> TDateTime {
    // The small addition keeps a fraction such as 13:30 from truncating a minute short;
    // DecodePollTimes adds the same amount.
    x += 1e-9;
    // Whole hours and the minutes within the hour: 0.5625 (13:30) gives a = 13 and bv = 810 % 60 =
    // 30.
    const int a = static_cast<int>(std::trunc(x * 24));
    const int bv = static_cast<int>(std::trunc(x * 1440)) % 60;
    TDateTime c = 0;
    const auto in = [&](TDateTime at, TDateTime& out) -> bool {
      const TDateParts d = DecodeDate(at);
      const TTimeParts t = DecodeTime(at);
      // The hours and minutes fill the two fields just below the period: year period gives month
      // and day, month gives day and hour, day gives hour and minute, hour gives minute and
      // second. Other codes give no moment.
      switch (b.PeriodCode) {
        case 0: return TryEncodeDateTime(d.Year, a, bv, 0, 0, 0, 0, out);
        case 1: return TryEncodeDateTime(d.Year, d.Month, a, bv, 0, 0, 0, out);
        case 2: return TryEncodeDateTime(d.Year, d.Month, d.Day, a, bv, 0, 0, out);
        case 3: return TryEncodeDateTime(d.Year, d.Month, d.Day, t.Hour, a, bv, 0, out);
        default: return false;
      }
    };
    // A moment that cannot be encoded answers 0, which never beats last, since last starts at now.
    if (!in(ATime, c)) return 0;
    // If the moment in ATime's period lies after ATime, the same moment in now's period is tried
    // instead.
    if (c > ATime && !in(now, c)) return 0;
    return c;
  };

  // The loop repeats until the setting succeeds or is interrupted, or until Transactions()
  // attempts have failed.
  for (;;) {
    const TDateTime now = Now();
    TDateTime t = now;
    bool result = true;
    if (now < ATime && (b.BaseType == kBasePeriodic || b.BaseType == kBaseOnChange)) {
      TDateTime last = 0;
      // PollCount 1-127 means evenly spaced polls per period, with the period in days. Year and
      // month periods count as one day; day is 1/n; minute is a minute/n; anything else is an
      // hour/n. PollCount 4 with code 3 gives 15 minutes, so an ATime of 10:40 puts last at 10:30.
      if (b.PollCount >= 1 && b.PollCount <= 127) {
        const double n = b.PollCount;
        double period;
        switch (b.PeriodCode) {
          case 0: case 1: period = 1; break;
          case 2: period = 1 / n; break;
          case 4: period = (1.0 / 1440) / n; break;
          default: period = (1.0 / 24) / n; break;
        }
        last = std::trunc(ATime / period) * period;
      } else if (b.PollCount >= 128) {
        last = now;
        for (double pt : e.PollTimes) {
          if (pt < 0) continue;
          const TDateTime c = align(pt, now);
          if (c > last && c < ATime) last = c;
        }
      }
      // Only a poll moment still ahead of now is stepped to; otherwise t stays now and the result
      // stays true.
      if (now < last) {
        t = last + kSecond;
        result = false;
      }
    }
    SetClockOnce(t + ADelay * 2 / 3);
    const int code = LastResult().Code;
    if (code == rcOK.Code || code == rcInterrupted.Code) return result;
    ++attempts;
    // Each retry keeps the target moving with the time already spent.
    ATime = given + (Now() - began);
    if (Transactions() <= attempts) return result;
  }
}

}  // namespace zem
