// The 7300.2 controller's command set: archive records, adapter polls, the
// clock, the version and the self-test.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "controller/Zem_73002.h"
#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/ImageFields.h"
#include "core/Mathem.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

using image_fields::FromBcd;
using image_fields::FullYear;

// Gives the value as one BCD byte in two hex digits: 25 becomes the byte 0x25 and so the text
// "25".
std::string Bcd(int v) { return HexByte(image_fields::ToBcd(v)); }

}  // namespace

// Asks the controller for the archive record of the given minute; seconds are dropped. The request
// is the command byte, 06, then year mod 100, month, day, hour and minute, each in BCD, then 00. A
// zero, negative or NaN time fails the `> 0` test and returns -1 without any exchange. With
// kMinusOne, a reply without a word also yields -1.
int TZem73002::FindRecord(TDateTime ATime) {
  if (!(ATime > 0)) return -1;
  const TDateParts d = DecodeDate(ATime);
  const TTimeParts t = DecodeTime(ATime);
  // The leading 06 and the closing 00 are sent as the controller expects them.
  return SearchRecord(HexByte(ctl::kFindRecord) + "06" + Bcd(d.Year % 100) + Bcd(d.Month) + Bcd(d.Day) +
                          Bcd(t.Hour) + Bcd(t.Minute) + "00",
                      TShortReply::kMinusOne);
}

// Returns the reply word, or -1 when the exchange failed. When the reply holds no word, kThrows
// raises out_of_range; any other setting returns -1. EndDetail runs before the throw so that the
// detail opened here is closed on every path.
int TZem73002::SearchRecord(const std::string& ARequest, TShortReply AShort) {
  BeginDetail("Поиск записи...");
  Transact(ARequest, 5, Transactions());
  int result = -1;
  if (Succeeded()) {
    const std::optional<int> word = ReplyWord();
    if (!word && AShort == TShortReply::kThrows) {
      EndDetail();
      throw std::out_of_range("record search reply");
    }
    result = word.value_or(-1);
  }
  EndDetail();
  return result;
}

// Returns 0 both on a failed exchange and on a reply without a word; 0 can also be a real record
// number, so callers must check Succeeded().
int TZem73002::ReadRecordNumberReply(const std::string& ARequest) {
  BeginDetail("Чтение номера текущей записи");
  Transact(ARequest, 1, Transactions());
  int n = 0;
  if (Succeeded()) {
    if (const auto word = ReplyWord()) n = *word;
    else SetResult(rcError.Code, "некорректный номер текущей записи");
  }
  EndDetail();
  return n;
}

// Returns the reply word minus one: a word of 100 gives 99. A missing word is an error and returns
// 0. A word of 0 is an error only with kRefused; any other setting returns -1 for it.
int TZem73002::ReadRecordCountReply(const std::string& ARequest, TEmptyArchive AEmpty) {
  BeginDetail("Чтение макс. кол-ва записей");
  Transact(ARequest, 1, Transactions());
  int n = 0;
  if (Succeeded()) {
    const auto word = ReplyWord();
    if (!word || (*word == 0 && AEmpty == TEmptyArchive::kRefused))
      SetResult(rcError.Code, "некорректное количество записей");
    else
      n = *word - 1;
  }
  EndDetail();
  return n;
}

// Reads a record in pieces of BlockSize bytes. The piece count is the record length divided by the
// block size, rounded up: 70 bytes with 32-byte blocks give pieces of 32, 32 and 6 bytes. Each
// request is the command, the record number (2 bytes, little-endian), the byte offset (2 bytes)
// and the count (1 byte). The caption numbers records from 1. A detail line is opened for each
// piece only when there are more than 9 pieces. Any failed piece returns nullptr.
std::unique_ptr<TZemRecord> TZem73002::ReadRecord(int ANumber) {
  const int len = Eprom()->RecordLength();
  const int block = BlockSize();
  const int blocks = len / block + (len % block ? 1 : 0);
  BeginAction(0, "Чтение записи № " + std::to_string(ANumber + 1), 2 * len, 1);
  RestartDetail();
  std::string data;
  for (int k = 0; k < blocks; ++k) {
    const int count = std::min(len - k * block, block);
    if (blocks > 9) BeginDetail("Блок №" + std::to_string(k + 1));
    Transact(HexByte(ctl::kReadRecord) + LeHex(static_cast<uint32_t>(ANumber), 2) +
                 LeHex(static_cast<uint32_t>(k * block), 2) + LeHex(static_cast<uint32_t>(count), 1),
             1, Transactions());
    if (blocks > 9) EndDetail();
    if (!Succeeded()) {
      EndDetail();
      return nullptr;
    }
    // The first 4 hex digits of each payload are not record data. A payload of 4 digits or fewer
    // adds nothing, so the text then fails DecodeRecord's length check.
    const std::string p = GetReplyPayload();
    if (p.size() > 4) data += p.substr(4);
  }
  // DecodeRecord also returns a record when the checksum or the date is bad, so Number is set then
  // too; the result code tells which case it was.
  auto rec = DecodeRecord(data);
  if (rec) rec->Number = ANumber;
  EndDetail();
  return rec;
}

// AData is hex text, two characters per byte, and must hold exactly RecordLength bytes. Bytes 0 to
// 4 are the year, month, day, hour and minute in BCD, and byte 5 is the status. From byte 6 come
// one status bit per adapter, rounded up to whole bytes, then each parameters adapter's data in
// list order. The last byte is the check byte. A wrong length returns nullptr. A bad check or date
// returns a record that holds only what was decoded up to that point.
std::unique_ptr<TZemRecord> TZem73002::DecodeRecord(const std::string& AData) {
  SetResult(rcOK);
  TZem73002Eprom* e = Eprom();
  const int len = e->RecordLength();
  if (AData.size() != static_cast<size_t>(2 * len) || len < 1) {
    SetResult(rcRecordLengthBad);
    return nullptr;
  }
  auto byteAt = [&](int n) {
    return static_cast<int>(ReadValueAt(AData, static_cast<uint16_t>(n), kFormatUnsignedLE, 1));
  };
  auto rec = TZemRecord::Create();
  rec->StoredCheck = static_cast<uint8_t>(byteAt(len - 1));
  // The sum covers bytes 0 to len-2, which is len-1 bytes, so it excludes the stored check byte
  // itself.
  rec->ComputedCheck = image_fields::CheckByte(image_fields::HexByteSum(AData, 0, static_cast<size_t>(len) - 1));
  if (rec->StoredCheck != rec->ComputedCheck) {
    SetResult(rcRecordChecksumBad);
    return rec;
  }
  const int yy = FromBcd(byteAt(0)), mo = FromBcd(byteAt(1)), dd = FromBcd(byteAt(2));
  const int hh = FromBcd(byteAt(3)), mi = FromBcd(byteAt(4));
  TDateTime moment = 0;
  // FromBcd is expected to give a negative year for a byte that is not BCD. The other fields are
  // left for TryEncodeDateTime to reject.
  if (yy < 0 || !TryEncodeDateTime(FullYear(yy), mo, dd, hh, mi, 0, 0, moment)) {
    rec->DateTime = 0;
    SetResult(rcRecordDateBad);
    return rec;
  }
  rec->DateTime = moment;
  rec->Status = static_cast<uint8_t>(byteAt(5));
  const int n = static_cast<int>(e->Adapters.size());
  // Number of bytes of adapter status bits: 10 adapters take 2 bytes, so adapter data starts at
  // byte 8.
  const int v = n / 8 + (n % 8 ? 1 : 0);
  rec->Clear(static_cast<uint16_t>(n));
  size_t pos = static_cast<size_t>(6 + v);
  for (int i = 0; i < n; ++i) {
    auto* a = dynamic_cast<TParametersAdapter*>(e->Adapters[static_cast<size_t>(i)].get());
    // An adapter that is not a parameters adapter takes no room in the record, because pos is not
    // advanced for it.
    if (!a) continue;
    if (auto block = DecodeAdapterRecordBlock(AData, *a, pos, moment, 6, static_cast<size_t>(i)))
      rec->SetDataBlock(static_cast<uint16_t>(i), std::move(block));
    // pos moves on even when an adapter's block failed to decode, so the adapters after it still
    // read from their own offsets.
    pos += a->TotalSize(true);
  }
  return rec;
}

// The adapter decodes the hex text from byte ADataAt onward, which is 2*ADataAt characters in. The
// offset is clamped to the text length, so a short record gives empty text instead of an
// exception. The adapter's result starts from LastResult() and is written back. The status is bit
// ABit%8 of byte AStatusAt+ABit/8: with AStatusAt 6, adapter 10 uses byte 7, bit 2.
std::unique_ptr<TZemDataBlock> TZem73002::DecodeAdapterRecordBlock(const std::string& AData,
                                                                   TParametersAdapter& AAdapter, size_t ADataAt,
                                                                   TDateTime AMoment, size_t AStatusAt, size_t ABit) {
  TResultCode r = LastResult();
  std::unique_ptr<TZemDataBlock> block =
      AAdapter.DecodeRecordData(AData.substr(std::min(AData.size(), 2 * ADataAt)), r);
  SetResult(r);
  if (!block) return nullptr;
  block->DateTime = AMoment;
  block->Status = static_cast<uint8_t>((ImageByteOrZero(AData, AStatusAt + ABit / 8) >> (ABit % 8)) & 1);
  block->Usable = 1;
  return block;
}

// An index outside the adapter list sets a configuration error and sends nothing. The poll request
// is the command byte followed by the index byte. Only a parameters adapter decodes the reply, so
// any other adapter yields nullptr even on success. The payload's first 4 hex digits are skipped,
// as in ReadRecord. The saved time-out is restored before returning.
std::unique_ptr<TZemDataBlock> TZem73002::PollAdapter(int AIndex) {
  TZem73002Eprom* e = Eprom();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= e->Adapters.size()) {
    SetResult(rcConfigurationBad);
    return nullptr;
  }
  TCustomAdapter* adapter = e->Adapters[static_cast<size_t>(AIndex)].get();
  auto* a = dynamic_cast<TParametersAdapter*>(adapter);
  BeginAction(0, "Опрос внешнего устройства", 0, 2);
  BeginDetail("Опрос адаптера #" + std::to_string(AIndex) + " (" +
              (adapter ? adapter->Attributes.Name : std::string()) + ")");
  const int saved = TimeOutMs();
  uint16_t factor = 5;
  if (const auto* series = dynamic_cast<const TZem73002SeriesAdapter*>(adapter)) {
    // The controller polls the device itself, group by group, before it
    // answers: wait as long as that may take, on top of the line's time-out.
    constexpr uint64_t kParameters0To55 = (uint64_t{1} << 56) - 1;
    const int64_t raised = int64_t{saved} + series->PollTimeEstimate(kParameters0To55);
    // The sum is computed in 64 bits and clamped to the largest int, so a large estimate cannot
    // wrap the time-out into a negative value.
    SetTimeOutMs(static_cast<int>(std::min<int64_t>(raised, std::numeric_limits<int>::max())));
    factor = 1;
  }
  Transact(HexByte(ctl::kPollAdapter) + HexByte(AIndex), factor, Transactions());
  std::unique_ptr<TZemDataBlock> block;
  if (Succeeded() && a) {
    const std::string p = GetReplyPayload();
    TResultCode r = LastResult();
    block = a->DecodeReply(p.size() > 4 ? p.substr(4) : std::string(), r);
    SetResult(r);
  }
  SetTimeOutMs(saved);
  EndDetail();
  return block;
}

// Reply bytes 1 to 6 hold seconds, minutes, hour, day, month and a two-digit year, each in BCD;
// FullYear widens the year. A failed exchange or an impossible date returns 0; the impossible date
// also sets an error.
TDateTime TZem73002::ReadClock() {
  BeginAction(0, "Чтение таймера регистратора", 24, 1);
  RestartDetail();
  Transact(HexByte(ctl::kReadClock), 1, Transactions());
  TDateTime result = 0;
  if (Succeeded()) {
    const int s = FromBcd(ReplyByte(1)), mi = FromBcd(ReplyByte(2)), h = FromBcd(ReplyByte(3));
    const int d = FromBcd(ReplyByte(4)), mo = FromBcd(ReplyByte(5)), y = FromBcd(ReplyByte(6));
    if (y < 0 || !TryEncodeDateTime(FullYear(y), mo, d, h, mi, s, 0, result)) {
      result = 0;
      SetResult(rcError.Code, "некоррекное время");
    }
  }
  EndDetail();
  return result;
}

// Sends seconds, minutes, hour, day, month and year mod 100 in BCD, the same order that ReadClock
// reads back. The result of the exchange is left in LastResult().
void TZem73002::SetClock(TDateTime ATime) {
  BeginAction(0, "Установка таймера регистратора", 12, 1);
  RestartDetail();
  const TDateParts d = DecodeDate(ATime);
  const TTimeParts t = DecodeTime(ATime);
  Transact(HexByte(ctl::kSetClock) + Bcd(t.Second) + Bcd(t.Minute) + Bcd(t.Hour) + Bcd(d.Day) + Bcd(d.Month) +
               Bcd(d.Year % 100),
           1, Transactions());
  EndDetail();
}

// Makes exactly one attempt at setting the clock, then restores the caller's attempt count.
void TZem73002::SetClockOnce(TDateTime ATime) {
  const uint8_t saved = Transactions();
  SetTransactions(1);
  SetClock(ATime);
  SetTransactions(saved);
}

// The first loop repeats single exchanges, at most Transactions() times and at least once, until
// one succeeds or is interrupted. Only if it succeeded does the second loop time one more
// exchange. ADelay becomes that exchange's round trip, measured with Now(). A failed timed
// exchange is retried. ADelay holds a duration only after a timed exchange succeeded.
TDateTime TZem73002::ReadClockAndDelay(TDateTime& ADelay) {
  BeginAction(0, "Чтение таймера регистратора", 24, 1);
  RestartDetail();
  for (int i = 0; i < std::max(1, int(Transactions())); ++i) {
    Transact(HexByte(ctl::kReadClock), 1, 1);
    const int c = LastResult().Code;
    if (c == rcOK.Code || c == rcInterrupted.Code) break;
  }
  TDateTime result = 0;
  if (Succeeded()) {
    for (int i = 0; i < std::max(1, int(Transactions())); ++i) {
      ADelay = Now();
      Transact(HexByte(ctl::kReadClock), 1, 1);
      // A stop ends the measuring too, not only the first exchange.
      if (LastResult().Code == rcInterrupted.Code) break;
      if (!Succeeded()) continue;
      ADelay = Now() - ADelay;
      const int s = FromBcd(ReplyByte(1)), mi = FromBcd(ReplyByte(2)), h = FromBcd(ReplyByte(3));
      const int d = FromBcd(ReplyByte(4)), mo = FromBcd(ReplyByte(5)), y = FromBcd(ReplyByte(6));
      if (y < 0 || !TryEncodeDateTime(FullYear(y), mo, d, h, mi, s, 0, result)) {
        result = 0;
        SetResult(rcError.Code, "некоррекное время");
      } else {
        // Adds two thirds of the round trip to the clock that was read: a round trip of 0.3 s adds
        // 0.2 s.
        result += ADelay * 2 / 3;
      }
      break;
    }
  }
  EndDetail();
  return result;
}

// Each pass first finds m, the latest poll moment at or before the device time. With PollsPerHour
// set, the device time is cut down to a whole multiple of 1/PollsPerDay of a day: with 96 polls a
// day the step is 15 minutes, so 10:07 gives 10:00. Otherwise m is the last nonzero PollTimes
// entry, in list order, that is earlier than the device's time of day on the same date. The clock
// is set once per pass until the result is OK or interrupted. The method returns false when the
// last pass set one second past m instead of Now().
bool TZem73002::SetClockAligned(TDateTime ADeviceTime, TDateTime ADelay) {
  TZem73002Eprom* e = Eprom();
  const TDateTime began = Now();
  bool answer = true;
  for (int pass = 0; pass < std::max(1, int(Transactions())); ++pass) {
    TDateTime m = 0;
    if (e->PollsPerHour != 0) {
      const double p = 1.0 / e->PollsPerDay();
      m = std::trunc(ADeviceTime / p) * p;
    } else {
      const double date = std::floor(ADeviceTime);
      const double tod = ADeviceTime - date;
      for (double pt : e->PollTimes) {
        if (pt != 0 && tod > pt) m = date + pt;
      }
    }
    TDateTime t = Now();
    answer = true;
    if (t < m) {
      t = m + 1.0 / 86400;
      answer = false;
    }
    SetClockOnce(t + ADelay * 2 / 3);
    const int c = LastResult().Code;
    if (c == rcOK.Code || c == rcInterrupted.Code) break;
    ADeviceTime += Now() - began;
  }
  return answer;
}

// The payload must be exactly 14 hex digits. Its first byte is skipped, leaving 6 bytes: two
// digits, a separator from 32 to 47 (space to '/'), two more digits and one suffix character. Text
// holds all 6 bytes converted from CP866 to UTF-8. Any other shape sets an error and returns a
// default TVersion.
TVersion TZem73002::ReadVersion() {
  BeginAction(0, "Чтение версии устройства", 24, 1);
  RestartDetail();
  Transact(HexByte(ctl::kReadVersion), 1, Transactions());
  TVersion v;
  if (Succeeded()) {
    const std::string p = GetReplyPayload();
    if (p.size() != 14) {
      // A reply of another length holds no version.
      SetResult(rcError.Code, "некорректная версия");
    } else {
      const std::string raw = HexToBytesLoose(p.substr(2));
      const std::string text = Cp866ToUtf8(raw);
      const auto sep = static_cast<uint8_t>(raw[2]);
      const auto isDigits = [&](size_t at) {
        return std::isdigit(static_cast<unsigned char>(raw[at])) &&
               std::isdigit(static_cast<unsigned char>(raw[at + 1]));
      };
      if (sep >= 32 && sep <= 47 && isDigits(0) && isDigits(3)) {
        v.Text = text;
        v.Major = std::stoi(raw.substr(0, 2));
        v.Minor = std::stoi(raw.substr(3, 2));
        v.Suffix = Cp866ToUtf8(raw.substr(5, 1));
      } else {
        SetResult(rcError.Code, "некорректная версия");
      }
    }
  }
  EndDetail();
  return v;
}

// Returns 0 when the exchange or the reply fails; see ReadRecordNumberReply.
int TZem73002::ReadCurrentRecordNumber() { return ReadRecordNumberReply(HexByte(ctl::kReadCurrentRecordNumber)); }

// With kMinusOne, a controller reporting zero records is accepted and gives -1.
int TZem73002::ReadMaxRecords() {
  return ReadRecordCountReply(HexByte(ctl::kReadMaxRecords), TEmptyArchive::kMinusOne);
}

// Only starts the test; ReadSelfTest fetches the outcome.
void TZem73002::StartSelfTest() {
  BeginAction(0, "Запуск тестирования регистратора", 12, 0);
  RestartDetail();
  Transact(HexByte(ctl::kStartSelfTest), 1, Transactions());
  EndDetail();
}

// All flags are cleared first, so a failed exchange leaves them all false. Bits 0 to 3 of reply
// byte 1 map to flags 0 to 3, and bit 7 maps to flag 4. A flag is true when its bit is clear. Bits
// 4 to 6 are not used.
void TZem73002::ReadSelfTest(TSelfTestFlags& AFlags) {
  BeginAction(0, "Чтение результатов тестирования", 16, 1);
  RestartDetail();
  AFlags.fill(false);
  Transact(HexByte(ctl::kReadSelfTest), 1, Transactions());
  const int b = Succeeded() ? ReplyByte(1) : -1;
  if (b >= 0) {
    AFlags[0] = !(b & 0x01);
    AFlags[1] = !(b & 0x02);
    AFlags[2] = !(b & 0x04);
    AFlags[3] = !(b & 0x08);
    AFlags[4] = !(b & 0x80);
  }
  EndDetail();
}

// The stop-after-send mode is on for this one exchange only, so no answer is awaited, and it is
// switched off again afterwards.
void TZem73002::SendNoAnswerCommand() {
  SetStopAfterSend(true);
  Transact(HexByte(ctl::kNoAnswer), 1, 1);
  SetStopAfterSend(false);
}

// The archive number is ignored. The memory kind and start address are fixed, and the record count
// comes from the configured MaxRecords rather than from the controller. CurrentRecord needs an
// exchange and is 0 if that fails.
void TZem73002::GetArchiveInfo(int, TArchiveInfo& AInfo) {
  TZem73002Eprom* e = Eprom();
  AInfo.RecordLength = e->RecordLength();
  AInfo.MemoryType = mkRAM;
  AInfo.StartAddress = 5632;
  AInfo.RecordCount = e->MaxRecords;
  AInfo.CurrentRecord = ReadCurrentRecordNumber();
  AInfo.TotalBytes = AInfo.RecordLength * AInfo.RecordCount;
}

}  // namespace zem
