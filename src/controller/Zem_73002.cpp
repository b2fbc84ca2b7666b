#include "controller/Zem_73002.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/Mathem.h"
#include "core/PacketFrame.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

std::string Bcd(int v) { return HexByte(((v / 10) % 10) * 16 + v % 10); }

// A packed BCD byte, -1 when a nibble is not a digit.
int FromBcd(int b) {
  if (b < 0 || (b >> 4) > 9 || (b & 0x0F) > 9) return -1;
  return (b >> 4) * 10 + (b & 0x0F);
}

int TwoDigitYear(int yy) { return yy < 90 ? 2000 + yy : 1900 + yy; }

}  // namespace

std::string LeHex(uint32_t AValue, int ABytes) {
  std::string s;
  for (int i = 0; i < ABytes; ++i) s += HexByte(static_cast<int>((AValue >> (8 * i)) & 0xFF));
  return s;
}

// ---------------------------------------------------------------- image

Extended ReadImageField(std::string_view AImage, uint32_t AEntryOffset, const TImageFieldRow& ARow) {
  const uint64_t at = uint64_t{ARow.Offset} + AEntryOffset;
  if (ARow.Format == kRawImageField || ARow.Size < 1 || ARow.Size > 8 || at > 0xFFFF ||
      2 * (at + ARow.Size) > AImage.size())
    return kValueMarker;
  return ReadValueAt(AImage, static_cast<uint16_t>(at), static_cast<uint8_t>(ARow.Format),
                     static_cast<uint8_t>(ARow.Size));
}

bool WriteImageField(std::string& AImage, uint32_t AEntryOffset, const TImageFieldRow& ARow, Extended AValue) {
  const uint64_t at = uint64_t{ARow.Offset} + AEntryOffset;
  if (ARow.Format == kRawImageField || ARow.Size < 1 || ARow.Size > 8 || at > 0xFFFF) return false;
  return WriteValueAt(AImage, static_cast<uint16_t>(at), static_cast<uint8_t>(ARow.Format),
                      static_cast<uint8_t>(ARow.Size), AValue);
}

namespace {
// XOR with the mask, then the nibbles swapped: its own inverse, since the
// mask's two nibbles are equal.
std::string ScrambleSeven(std::string_view ABytes) {
  std::string out(7, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = i < ABytes.size() ? static_cast<uint8_t>(ABytes[i]) : 0;
    b ^= kPasswordScrambleMask;
    out[i] = static_cast<char>(static_cast<uint8_t>((b << 4) | (b >> 4)));
  }
  return out;
}
}  // namespace

std::string TZem73002Eprom::DecodeAccessPassword(std::string_view AStored) {
  return BytesToHexUpper(ScrambleSeven(AStored));
}

std::string TZem73002Eprom::EncodeAccessPassword(std::string_view AHex) {
  return ScrambleSeven(HexToBytesLoose(AHex));
}

TZem73002Eprom::TZem73002Eprom() {
  Password = TextToHex(kDefaultControllerPassword);
  SummerTime = DefaultSummerTime();
  WinterTime = DefaultWinterTime();
}

TDateTime TZem73002Eprom::DefaultSummerTime() {
  return EncodeDateTime(DecodeDate(Now()).Year, 3, 25, 2, 0, 0);
}

TDateTime TZem73002Eprom::DefaultWinterTime() {
  return EncodeDateTime(DecodeDate(Now()).Year, 10, 25, 3, 0, 0);
}

void TZem73002Eprom::Assign(const TCustomEprom& source) {
  TAdaptersEprom::Assign(source);
  if (const auto* s = dynamic_cast<const TZem73002Eprom*>(&source)) AssignImageFields(*s);
}

void TZem73002Eprom::AssignImageFields(const TZem73002Eprom& source) {
  const TZem73002Eprom* s = &source;
  RAMSizeCode = s->RAMSizeCode;
  MaxRecords = s->MaxRecords;
  ReportPeriod = s->ReportPeriod;
  LinkSpeed = s->LinkSpeed;
  AdapterCount = s->AdapterCount;
  PollTimes = s->PollTimes;
  PollTimeFlags = s->PollTimeFlags;
  PollTimeCount = s->PollTimeCount;
  ModemPresent = s->ModemPresent;
  InitParam = s->InitParam;
  InitTime = s->InitTime;
  InitText = s->InitText;
  Password = s->Password;
  ClockCorrection = s->ClockCorrection;
  WinterTime = s->WinterTime;
  SummerTime = s->SummerTime;
  LinkFlag = s->LinkFlag;
  LinkFormat = s->LinkFormat;
  DealerCode = s->DealerCode;
  DealerFlag = s->DealerFlag;
  DealerFormat = s->DealerFormat;
}

int32_t TZem73002Eprom::RecordLength() const {
  const int32_t n = static_cast<int32_t>(Adapters.size());
  int32_t len = 7 + n / 8 + (n % 8 ? 1 : 0);
  for (const auto& a : Adapters) {
    if (const auto* p = dynamic_cast<const TParametersAdapter*>(a.get())) len += p->TotalSize(true);
  }
  return len;
}

int32_t TZem73002Eprom::RecordCapacity() const {
  const int32_t len = RecordLength();
  return len > 0 ? ArchiveSize() / len : 0;
}

int32_t TZem73002Eprom::PollsPerDay() const { return PollsPerHour != 0 ? PollsPerHour * 24 : PollTimeCount; }

// ---------------------------------------------------------------- device

TZem73002::TZem73002() { SetEpromObject(std::make_shared<TZem73002Eprom>()); }

TZem73002::~TZem73002() { SetPort(nullptr); }

std::string TZem73002::BuildRequest(const std::string& ARequest) {
  if (!PacketMode()) return BuildAsciiRequest(ARequest);
  NextSenderId();
  const std::string bodyHex = HexByte(DeviceId()) + HexByte(CurrentSenderId()) + ARequest;
  return BuildPacketFrame(HexToBytesLoose(bodyHex));
}

void TZem73002::CheckReply(std::string& ABuffer) {
  if (!PacketMode()) {
    CheckAsciiReply(ABuffer);
    return;
  }
  CheckPacketReply(ABuffer);
  // Whatever the search found.
  AdvanceLoginState();
}

void TZem73002::CheckPacketReply(const std::string& ABuffer) {
  SetReplyPayload({});
  if (ABuffer.empty()) return;
  const uint8_t device = DeviceId();
  const int sender = CurrentSenderId();
  // Goes on from the bytes the last piece brought: a reply that trickles
  // in is not searched again from its start.
  auto m = ReplySearchOf(ABuffer).Find(ABuffer, [&](std::string_view d) {
    return static_cast<uint8_t>(d[0]) == sender && (static_cast<uint8_t>(d[1]) == device || device == 255);
  });
  if (!m) return;
  ApplyStatus(static_cast<uint8_t>(m->decoded[2]));
  SetReplyPayload(BytesToHexUpper(std::string_view(m->decoded).substr(2, m->decoded.size() - 3)));
}

bool TZem73002::Prepare(TCustomDevice* ADevice, uint8_t AAttempt) {
  SetReplyPayload({});
  return TCustomZem::Prepare(ADevice, AAttempt);
}

bool TZem73002::SkipLogin() {
  // The codes without a name are the controller's commands that this
  // library never sends.
  switch (CommandCode()) {
    case ctl::kReadClock: case ctl::kReadVersion: case 0x0F: case 0x98: case ctl::kNoAnswer: case ctl::kLogin:
      return true;
    case ctl::kSetClock: case ctl::kWriteEPROM: case 0x0E: case 0x19: case 0x1B: case 0x1C: case 0x22: case 0x99:
    case ctl::kWriteRAM: case ctl::kSetPassword:
      if (LoginState() >= lsFullSession) return true;
      SetLoginState(lsFullRequested);
      return false;
    default:
      if (LoginState() >= lsShortSession) return true;
      SetLoginState(lsShortRequested);
      return false;
  }
}

int TZem73002::ReplyByte(size_t n) const {
  const std::string p = GetReplyPayload();
  return HexPairValue(p, 2 * n);
}

std::optional<int> TZem73002::ReplyWord() const {
  const int lo = ReplyByte(1), hi = ReplyByte(2);
  if (lo < 0 || hi < 0) return std::nullopt;
  return lo + 256 * hi;
}

int TZem73002::FindRecord(TDateTime ATime) {
  if (!(ATime > 0)) return -1;
  BeginDetail("Поиск записи...");
  const TDateParts d = DecodeDate(ATime);
  const TTimeParts t = DecodeTime(ATime);
  // The leading 06 and the closing 00 are sent as the controller expects them.
  Transact(HexByte(ctl::kFindRecord) + "06" + Bcd(d.Year % 100) + Bcd(d.Month) + Bcd(d.Day) + Bcd(t.Hour) +
               Bcd(t.Minute) + "00",
           5, Transactions());
  int result = -1;
  if (Succeeded()) result = ReplyWord().value_or(-1);
  EndDetail();
  return result;
}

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
    Transact(HexByte(ctl::kReadRecord) + LeHex(static_cast<uint32_t>(ANumber), 2) + LeHex(static_cast<uint32_t>(k * block), 2) +
                 LeHex(static_cast<uint32_t>(count), 1),
             1, Transactions());
    if (blocks > 9) EndDetail();
    if (!Succeeded()) {
      EndDetail();
      return nullptr;
    }
    const std::string p = GetReplyPayload();
    if (p.size() > 4) data += p.substr(4);
  }
  auto rec = DecodeRecord(data);
  if (rec) rec->Number = ANumber;
  EndDetail();
  return rec;
}

std::unique_ptr<TZemRecord> TZem73002::DecodeRecord(const std::string& AData) {
  SetResult(rcOK);
  TZem73002Eprom* e = Eprom();
  const int len = e->RecordLength();
  if (AData.size() != static_cast<size_t>(2 * len) || len < 1) {
    SetResult(rcRecordLengthBad);
    return nullptr;
  }
  auto byteAt = [&](int n) { return static_cast<int>(ReadValueAt(AData, static_cast<uint16_t>(n), 1, 1)); };
  auto rec = TZemRecord::Create();
  unsigned sum = 0;
  for (int i = 0; i < len - 1; ++i) sum += static_cast<unsigned>(byteAt(i));
  rec->StoredCheck = static_cast<uint8_t>(byteAt(len - 1));
  rec->ComputedCheck = static_cast<uint8_t>(255 - sum % 256);
  if (rec->StoredCheck != rec->ComputedCheck) {
    SetResult(rcRecordChecksumBad);
    return rec;
  }
  const int yy = FromBcd(byteAt(0)), mo = FromBcd(byteAt(1)), dd = FromBcd(byteAt(2));
  const int hh = FromBcd(byteAt(3)), mi = FromBcd(byteAt(4));
  TDateTime moment = 0;
  if (yy < 0 || !TryEncodeDateTime(TwoDigitYear(yy), mo, dd, hh, mi, 0, 0, moment)) {
    rec->DateTime = 0;
    SetResult(rcRecordDateBad);
    return rec;
  }
  rec->DateTime = moment;
  rec->Status = static_cast<uint8_t>(byteAt(5));
  const int n = static_cast<int>(e->Adapters.size());
  const int v = n / 8 + (n % 8 ? 1 : 0);
  rec->Clear(static_cast<uint16_t>(n));
  size_t pos = static_cast<size_t>(6 + v);
  for (int i = 0; i < n; ++i) {
    auto* a = dynamic_cast<TParametersAdapter*>(e->Adapters[static_cast<size_t>(i)].get());
    if (!a) continue;
    TResultCode r = LastResult();
    std::unique_ptr<TZemDataBlock> block = a->DecodeRecordData(AData.substr(std::min(AData.size(), 2 * pos)), r);
    SetResult(r);
    if (block) {
      block->DateTime = moment;
      block->Status = static_cast<uint8_t>((byteAt(6 + i / 8) >> (i % 8)) & 1);
      block->Usable = 1;
      rec->SetDataBlock(static_cast<uint16_t>(i), std::move(block));
    }
    pos += a->TotalSize(true);
  }
  return rec;
}

std::unique_ptr<TZemDataBlock> TZem73002::PollAdapter(int AIndex) {
  TZem73002Eprom* e = Eprom();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= e->Adapters.size()) {
    SetResult(rcConfigurationBad);
    return nullptr;
  }
  TCustomAdapter* adapter = e->Adapters[static_cast<size_t>(AIndex)].get();
  auto* a = dynamic_cast<TParametersAdapter*>(adapter);
  BeginAction(0, "Опрос внешнего устройства", 0, 2);
  BeginDetail("Опрос адаптера #" + std::to_string(AIndex) + " (" + (adapter ? adapter->Attributes.Name : std::string()) +
              ")");
  const int saved = TimeOutMs();
  uint16_t factor = 5;
  if (const auto* series = dynamic_cast<const TZem73002SeriesAdapter*>(adapter)) {
    // The controller polls the device itself, group by group, before it
    // answers: wait as long as that may take, on top of the line's time-out.
    constexpr uint64_t kParameters0To55 = (uint64_t{1} << 56) - 1;
    const int64_t raised = int64_t{saved} + series->PollTimeEstimate(kParameters0To55);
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

void TZem73002::ReadBlockPasses(const std::string& ARequest, uint8_t ACount, std::string& AData, bool ALongerReply) {
  const size_t want = 2 * static_cast<size_t>(ACount);
  for (int pass = 0; pass < 3; ++pass) {
    Transact(ARequest, 1, Transactions());
    if (!Succeeded()) return;
    const std::string p = GetReplyPayload();
    const size_t have = p.size() < 4 ? 0 : p.size() - 4;
    if (ReplyByte(1) == ACount && (have == want || (ALongerReply && have > want))) {
      AData = p.substr(4, want);
      return;
    }
  }
  // The controller answered, but never with the block asked for: stale or
  // missing data must not pass as read.
  SetResult(rcError.Code, "некорректный ответ при чтении памяти");
}

void TZem73002::ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) {
  char addr[8];
  std::snprintf(addr, sizeof addr, "%06X", AAddress & 0xFFFFFF);
  BeginDetail(std::string("Чтение ") + (AMemType == mkRAM ? "RAM" : "EPROM") + " 0x" + addr + " " +
              std::to_string(ACount) + " byte(s)");
  const std::string request = AMemType == mkRAM ? HexByte(ctl::kReadRAM) + LeHex(AAddress, 3) + LeHex(ACount, 1)
                                                : HexByte(ctl::kReadEPROM) + LeHex(AAddress, 2) + LeHex(ACount, 1);
  ReadBlockPasses(request, ACount, AData);
  EndDetail();
}

void TZem73002::WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) {
  if (AMemType == mkRAM) {
    Transact(HexByte(ctl::kWriteRAM) + HexByte(XorBytesOfWord(Eprom()->SerialNumber)) + LeHex(AAddress, 3) + LeHex(ACount, 1) + AData, 1,
             Transactions());
  } else {
    Transact(HexByte(ctl::kWriteEPROM) + LeHex(AAddress, 2) + LeHex(ACount, 1) + AData, 5, Transactions());
  }
}

TDateTime TZem73002::ReadClock() {
  BeginAction(0, "Чтение таймера регистратора", 24, 1);
  RestartDetail();
  Transact(HexByte(ctl::kReadClock), 1, Transactions());
  TDateTime result = 0;
  if (Succeeded()) {
    const int s = FromBcd(ReplyByte(1)), mi = FromBcd(ReplyByte(2)), h = FromBcd(ReplyByte(3));
    const int d = FromBcd(ReplyByte(4)), mo = FromBcd(ReplyByte(5)), y = FromBcd(ReplyByte(6));
    if (y < 0 || !TryEncodeDateTime(TwoDigitYear(y), mo, d, h, mi, s, 0, result)) {
      result = 0;
      SetResult(rcError.Code, "некоррекное время");
    }
  }
  EndDetail();
  return result;
}

void TZem73002::SetClock(TDateTime ATime) {
  BeginAction(0, "Установка таймера регистратора", 12, 1);
  RestartDetail();
  const TDateParts d = DecodeDate(ATime);
  const TTimeParts t = DecodeTime(ATime);
  Transact(HexByte(ctl::kSetClock) + Bcd(t.Second) + Bcd(t.Minute) + Bcd(t.Hour) + Bcd(d.Day) + Bcd(d.Month) + Bcd(d.Year % 100), 1,
           Transactions());
  EndDetail();
}

void TZem73002::SetClockOnce(TDateTime ATime) {
  const uint8_t saved = Transactions();
  SetTransactions(1);
  SetClock(ATime);
  SetTransactions(saved);
}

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
      if (y < 0 || !TryEncodeDateTime(TwoDigitYear(y), mo, d, h, mi, s, 0, result)) {
        result = 0;
        SetResult(rcError.Code, "некоррекное время");
      } else {
        result += ADelay * 2 / 3;
      }
      break;
    }
  }
  EndDetail();
  return result;
}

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
        return std::isdigit(static_cast<unsigned char>(raw[at])) && std::isdigit(static_cast<unsigned char>(raw[at + 1]));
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

int TZem73002::ReadCurrentRecordNumber() {
  BeginDetail("Чтение номера текущей записи");
  Transact(HexByte(ctl::kReadCurrentRecordNumber), 1, Transactions());
  int n = 0;
  if (Succeeded()) {
    if (const auto word = ReplyWord()) n = *word;
    else SetResult(rcError.Code, "некорректный номер текущей записи");
  }
  EndDetail();
  return n;
}

int TZem73002::ReadMaxRecords() {
  BeginDetail("Чтение макс. кол-ва записей");
  Transact(HexByte(ctl::kReadMaxRecords), 1, Transactions());
  int n = 0;
  if (Succeeded()) {
    if (const auto word = ReplyWord()) n = *word - 1;
    else SetResult(rcError.Code, "некорректное количество записей");
  }
  EndDetail();
  return n;
}

void TZem73002::StartSelfTest() {
  BeginAction(0, "Запуск тестирования регистратора", 12, 0);
  RestartDetail();
  Transact(HexByte(ctl::kStartSelfTest), 1, Transactions());
  EndDetail();
}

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

void TZem73002::SendNoAnswerCommand() {
  SetStopAfterSend(true);
  Transact(HexByte(ctl::kNoAnswer), 1, 1);
  SetStopAfterSend(false);
}

void TZem73002::GetArchiveInfo(int, TArchiveInfo& AInfo) {
  TZem73002Eprom* e = Eprom();
  AInfo.RecordLength = e->RecordLength();
  AInfo.MemoryType = mkRAM;
  AInfo.StartAddress = 5632;
  AInfo.RecordCount = e->MaxRecords;
  AInfo.CurrentRecord = ReadCurrentRecordNumber();
  AInfo.TotalBytes = AInfo.RecordLength * AInfo.RecordCount;
}

// ---------------------------------------------------------------- image text

namespace {

constexpr size_t kImageBytes = 4480;
constexpr size_t kEntriesAt = 256;          // adapter entry 0
constexpr size_t kEntrySize = 32;
constexpr size_t kEntrySettingsAt = 6;      // the settings block in an entry
constexpr size_t kEntrySelectionAt = 27;    // the 40 selection bits in an entry
constexpr size_t kSelectionBits = 40;
constexpr size_t kCheck1At = 255;           // over bytes 0 to 254
constexpr size_t kCheck2At = 4352;          // over bytes 256 to 4350
constexpr size_t kCheck2LastByte = 4350;
constexpr size_t kPasswordAt = 4353;
constexpr size_t kPasswordBytes = 7;
constexpr size_t kClockChangeAt = 4360;     // moments 0 and 1: month, day, hour
constexpr size_t kCorrectionAt = 4366;      // 4 BCD digits
constexpr size_t kPollTimesAt = 15;         // 120 x hour, minute
constexpr int kStartUpTimeStep = 50;        // ms per unit of the start-up time byte
// A dealer byte with this bit set, or with no dealer code, stands for the
// image's default dealer fields.
constexpr uint8_t kDealerDefaultsBit = 0x40;
constexpr int32_t kNoDealerCode = 0;
constexpr uint8_t kNoClockChange = 0x13;    // 13, 13, 13: no clock change

unsigned ToBcd(int v) { return static_cast<unsigned>(((v / 10) % 10) * 16 + v % 10); }

// Reads the start of a file into ABytes (as many bytes as it holds, at most
// its size); false when the file cannot be opened or read.
bool ReadFileStart(const std::string& AFileName, std::string& ABytes) {
  const int fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  size_t done = 0;
  while (ok && done < ABytes.size()) {
    const ssize_t n = ::read(fd, ABytes.data() + done, ABytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

// Rows of the image field table.
enum : int {
  rowSerial = 0, rowNetwork = 1, rowRamSize = 2, rowMaxRecords = 3, rowPointer = 4, rowReportPeriod = 5,
  rowPolls = 6, rowRecordLength = 7, rowLinkSpeed = 8, rowDealer = 9, rowAdapterCount = 10,
  rowType = 13, rowAddress = 14, rowChannel = 15, rowSpeed = 16, rowTimeout = 17, rowAttempts = 18,
};

// 255 minus the sum of bytes AFirst to ALast.
uint8_t ImageCheckByte(const std::string& ABytes, size_t AFirst, size_t ALast) {
  unsigned sum = 0;
  for (size_t i = AFirst; i <= ALast; ++i) sum += static_cast<uint8_t>(ABytes[i]);
  return static_cast<uint8_t>(255 - sum % 256);
}

uint8_t ByteAt(const std::string& ABytes, size_t AAt) { return static_cast<uint8_t>(ABytes[AAt]); }

// A clock-change moment from BCD month, day and hour: a day of the year
// 1999 at that hour, 0 when they are none.
TDateTime ClockChangeMoment(const std::string& ABytes, size_t AAt) {
  const int month = FromBcd(ByteAt(ABytes, AAt)), day = FromBcd(ByteAt(ABytes, AAt + 1));
  const int hour = FromBcd(ByteAt(ABytes, AAt + 2));
  TDateTime t = 0;
  if (month < 0 || day < 0 || hour < 0 || !TryEncodeDateTime(1999, month, day, hour, 0, 0, 0, t)) return 0;
  return t;
}

}  // namespace

void TZem73002::DecodeImage(const std::string& AImage) {
  SetResult(rcOK);
  TZem73002Eprom* target = Eprom();
  if (AImage.size() < 2 * kImageBytes) {
    SetResult(rcImageSize);
    return;
  }
  const std::string bytes = HexToBytesLoose(std::string_view(AImage).substr(0, 2 * kImageBytes));
  auto field = [&](int row, uint32_t entry = 0) { return GetImageField(AImage, entry, row); };
  auto byteField = [&](int row, uint32_t entry = 0) { return static_cast<uint8_t>(field(row, entry)); };

  if (ByteAt(bytes, kCheck1At) != ImageCheckByte(bytes, 0, kCheck1At - 1)) {
    SetResult(rcError.Code, "Неверная контрольная сумма конфигурации");
    return;
  }
  // More entries than the controller takes do not lie in the image: refused
  // before anything is decoded.
  const uint8_t count = byteField(rowAdapterCount);
  if (count > MaxAdapters()) {
    SetResult(rcImageAdapterCount);
    return;
  }

  // Decoded into a new object; the device's image changes only at the end.
  TZem73002Eprom d;
  d.AssignImageFields(*target);
  d.SerialNumber = static_cast<uint16_t>(field(rowSerial));
  d.NetworkNumber = byteField(rowNetwork);
  d.RAMSizeCode = byteField(rowRamSize);
  d.MaxRecords = static_cast<uint16_t>(field(rowMaxRecords));
  d.ReportPeriod = static_cast<uint8_t>(field(rowReportPeriod));
  const uint8_t polls = byteField(rowPolls);
  d.PollsPerHour = polls & 0x7F;
  d.PollsFlag = polls >> 7;
  const uint8_t link = byteField(rowLinkSpeed);
  d.LinkSpeed = link & 0x0F;
  d.LinkFlag = link >> 7;
  d.LinkFormat = (link >> 4) & 0x03;
  const uint8_t dealer = byteField(rowDealer);
  d.DealerCode = dealer & 0x0F;
  d.DealerFlag = dealer >> 7;
  d.DealerFormat = (dealer >> 4) & 0x03;
  if ((dealer & kDealerDefaultsBit) != 0 || d.DealerCode == kNoDealerCode) {
    const TZem73002Eprom defaults;
    d.DealerCode = defaults.DealerCode;
    d.DealerFlag = defaults.DealerFlag;
    d.DealerFormat = defaults.DealerFormat;
  }
  d.SummerTime = ClockChangeMoment(bytes, kClockChangeAt);
  d.WinterTime = ClockChangeMoment(bytes, kClockChangeAt + 3);
  d.AdapterCount = count;

  if (ByteAt(bytes, kCheck2At) != ImageCheckByte(bytes, kEntriesAt, kCheck2LastByte))
    SetResult(rcError.Code, "Неверная контрольная сумма конфигурации!");

  d.PollTimeCount = 0;
  for (size_t i = 0; i < d.PollTimes.size(); ++i) {
    const uint8_t b = ByteAt(bytes, kPollTimesAt + 2 * i);
    d.PollTimeFlags[i] = b > 127;
    const int hour = FromBcd(b & 0x7F), minute = FromBcd(ByteAt(bytes, kPollTimesAt + 2 * i + 1));
    TDateTime t = 0;
    if (hour >= 0 && minute >= 0 && TryEncodeTime(hour, minute, 0, 0, t)) {
      d.PollTimes[i] = t;
      if (t != 0) d.PollTimeCount = static_cast<int32_t>(i + 1);
    } else {
      d.PollTimes[i] = -1;
    }
  }
  ++d.PollTimeCount;

  for (uint8_t n = 0; n < count; ++n) {
    const uint32_t entry = static_cast<uint32_t>(kEntrySize * n);
    const size_t at = kEntriesAt + entry;
    const uint8_t code = byteField(rowType, entry);
    std::unique_ptr<TCustomAdapter> a = CreateAdapter(AdapterClassByType(code), target);
    a->Attributes.TypeCode = code;
    const uint8_t channel = byteField(rowChannel, entry);
    a->Channel = channel % 8;
    if (auto* s = dynamic_cast<TZem73002SeriesAdapter*>(a.get())) {
      s->Address = byteField(rowAddress, entry);
      s->ChannelGroup = channel / 8;
      const uint8_t speed = byteField(rowSpeed, entry);
      s->SpeedCode = speed & 0x0F;
      s->FrameFormat = (speed >> 4) & 0x03;
      s->SpeedFlag = (speed >> 6) & 0x01;
      s->PollTimeout = byteField(rowTimeout, entry);
      s->PollAttempts = byteField(rowAttempts, entry);
      s->UnselectAll();
      const size_t selectable = std::min<size_t>(static_cast<size_t>(std::max(0, s->ParameterCount)), kSelectionBits);
      for (size_t i = 0; i < selectable; ++i)
        s->Parameters[i].Selected = (ByteAt(bytes, at + kEntrySelectionAt + i / 8) >> (i % 8)) & 1;
      s->SettingsText = BytesToHexUpper(std::string_view(bytes).substr(at + kEntrySettingsAt, kSettingsBytes));
      s->UpdateCaption();
    }
    d.Adapters.push_back(std::move(a));
  }

  const size_t start = kEntriesAt + kEntrySize * count + 1;
  const uint8_t length = ByteAt(bytes, start);
  d.ModemPresent = length != 0;
  if (d.ModemPresent) {
    d.InitParam = ByteAt(bytes, start + 1);
    d.InitTime = ByteAt(bytes, start + 2) * kStartUpTimeStep;
    d.InitText = bytes.substr(start + 3, length);
  }
  d.Password = TZem73002Eprom::DecodeAccessPassword(std::string_view(bytes).substr(kPasswordAt, kPasswordBytes));
  const int correction = static_cast<int>(ReadValueAt(AImage, kCorrectionAt, 0, 2));
  d.ClockCorrection = correction > 5000 ? correction - 10000 : correction;

  target->SerialNumber = d.SerialNumber;
  target->NetworkNumber = d.NetworkNumber;
  target->PollsPerHour = d.PollsPerHour;
  target->PollsFlag = d.PollsFlag;
  target->AssignImageFields(d);
  target->ClearAdapters();
  target->Adapters = std::move(d.Adapters);
}

void TZem73002::EncodeImage(std::string& AImage) {
  SetResult(rcOK);
  AImage.clear();
  const TZem73002Eprom* e = Eprom();
  // What does not fit in the image is refused before anything is written.
  if (e->Adapters.size() > MaxAdapters()) {
    SetResult(rcImageAdapterCount);
    return;
  }
  const size_t start = kEntriesAt + kEntrySize * e->Adapters.size() + 1;
  if (e->ModemPresent && (e->InitText.size() > 255 || start + 3 + e->InitText.size() > kCheck2LastByte + 1)) {
    SetResult(rcImageTextLength);
    return;
  }

  std::string image(2 * kImageBytes, '0');
  auto put = [&](int row, Extended v, uint32_t entry = 0) { SetImageField(image, entry, row, v); };
  auto putByte = [&](size_t at, unsigned v) {
    image[2 * at] = kHexUpperDigits[(v >> 4) & 0x0F];
    image[2 * at + 1] = kHexUpperDigits[v & 0x0F];
  };
  put(rowSerial, e->SerialNumber);
  put(rowNetwork, e->NetworkNumber);
  put(rowRamSize, e->RAMSizeCode);
  put(rowMaxRecords, e->MaxRecords);
  put(rowPointer, 0);
  put(rowReportPeriod, e->ReportPeriod);
  put(rowPolls, e->PollsPerHour == 0 ? 0 : (e->PollsPerHour & 0x7F) | (e->PollsFlag ? 0x80 : 0));
  put(rowRecordLength, e->RecordLength());
  put(rowLinkSpeed, (e->LinkSpeed & 0x0F) | ((e->LinkFormat & 0x03) << 4) | ((e->LinkFlag & 1) << 7));
  put(rowDealer, (e->DealerCode & 0x0F) | ((e->DealerFormat & 0x03) << 4) | ((e->DealerFlag & 1) << 7));
  const TDateTime moments[2] = {e->SummerTime, e->WinterTime};
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = kClockChangeAt + 3 * i;
    if (moments[i] == 0) {
      for (size_t k = 0; k < 3; ++k) putByte(at + k, kNoClockChange);
      continue;
    }
    const TDateParts date = DecodeDate(moments[i]);
    putByte(at, ToBcd(date.Month));
    putByte(at + 1, ToBcd(date.Day));
    putByte(at + 2, ToBcd(DecodeTime(moments[i]).Hour));
  }
  put(rowAdapterCount, static_cast<Extended>(e->Adapters.size()));
  for (size_t i = 0; i < e->PollTimes.size(); ++i) {
    if (!(e->PollTimes[i] > 0)) continue;
    const TTimeParts t = DecodeTime(e->PollTimes[i]);
    putByte(kPollTimesAt + 2 * i, ToBcd(t.Hour) | (e->PollTimeFlags[i] ? 0x80 : 0));
    putByte(kPollTimesAt + 2 * i + 1, ToBcd(t.Minute));
  }
  std::string bytes = HexToBytesLoose(image);
  putByte(kCheck1At, ImageCheckByte(bytes, 0, kCheck1At - 1));

  for (size_t n = 0; n < e->Adapters.size(); ++n) {
    TCustomAdapter* a = e->Adapters[n].get();
    if (!a) continue;
    const uint32_t entry = static_cast<uint32_t>(kEntrySize * n);
    const size_t at = kEntriesAt + entry;
    put(rowType, a->Attributes.TypeCode, entry);
    auto* s = dynamic_cast<TZem73002SeriesAdapter*>(a);
    put(rowChannel, a->Channel + 8 * (s ? s->ChannelGroup : 0), entry);
    if (!s) continue;
    put(rowAddress, s->Address, entry);
    put(rowSpeed, (s->SpeedCode & 0x0F) + 16 * (s->FrameFormat & 3) + 64 * (s->SpeedFlag & 1), entry);
    put(rowTimeout, s->PollTimeout, entry);
    put(rowAttempts, s->PollAttempts, entry);
    const size_t selectable = std::min<size_t>(static_cast<size_t>(std::max(0, s->ParameterCount)), kSelectionBits);
    uint8_t selection[5] = {};
    for (size_t i = 0; i < selectable; ++i)
      if (s->Parameters[i].Selected) selection[i / 8] = static_cast<uint8_t>(selection[i / 8] | (1u << (i % 8)));
    for (size_t k = 0; k < 5; ++k) putByte(at + kEntrySelectionAt + k, selection[k]);
    s->StoreRequestMask();
    const std::string settings = HexToBytesLoose(s->SettingsText);
    for (size_t k = 0; k < kSettingsBytes; ++k)
      putByte(at + kEntrySettingsAt + k, k < settings.size() ? static_cast<uint8_t>(settings[k]) : 0);
  }

  if (e->ModemPresent) {
    putByte(start, static_cast<unsigned>(e->InitText.size()));
    putByte(start + 1, static_cast<unsigned>(e->InitParam));
    putByte(start + 2, static_cast<unsigned>(e->InitTime / kStartUpTimeStep));
    for (size_t k = 0; k < e->InitText.size(); ++k) putByte(start + 3 + k, static_cast<uint8_t>(e->InitText[k]));
  }
  const std::string password = TZem73002Eprom::EncodeAccessPassword(e->Password);
  for (size_t k = 0; k < kPasswordBytes; ++k) putByte(kPasswordAt + k, static_cast<uint8_t>(password[k]));
  WriteValueAt(image, kCorrectionAt, 0, 2, e->ClockCorrection < 0 ? e->ClockCorrection + 10000 : e->ClockCorrection);
  bytes = HexToBytesLoose(image);
  putByte(kCheck2At, ImageCheckByte(bytes, kEntriesAt, kCheck2LastByte));
  AImage = std::move(image);
}

// ---------------------------------------------------------------- configuration

void TZem73002::ReadConfiguration() {
  const int32_t size = Eprom()->ImageSize();
  BeginAction(0, "Чтение конфигурации устройства", 2 * size, 1);
  RestartDetail();
  std::string image;
  ReadMemory(0, static_cast<uint16_t>(size), mkEPROM, image);
  if (Succeeded()) DecodeImage(image);
  EndDetail();
}

void TZem73002::WriteConfiguration() {
  std::string image;
  EncodeImage(image);
  // An image that cannot be encoded is never written, not even in part.
  if (!Succeeded() || image.empty()) return;
  const uint32_t size = static_cast<uint32_t>(image.size() / 2);
  const uint32_t block = std::max<uint32_t>(1, BlockSize());
  const uint32_t blocks = size / block + (size % block ? 1 : 0);
  BeginAction(0, "Запись конфигурации устройства", static_cast<int32_t>(12 * blocks + 12), 1);
  RestartDetail();
  WriteMemory(0, image, size, mkEPROM);
  EndDetail();
}

void TZem73002::SaveImageToFile(const std::string& AFileName) {
  std::string image;
  EncodeImage(image);
  if (!Succeeded() || image.empty()) return;
  // Through a temporary file and a rename: a failed save keeps the old file.
  if (!SaveFileAtomically(AFileName, HexToBytesLoose(image)).empty()) SetResult(rcError.Code, "Ошибка записи в файл!");
}

void TZem73002::LoadImageFromFile(const std::string& AFileName) {
  SetResult(rcOK);
  const size_t size = static_cast<size_t>(std::max(0, Eprom()->ImageSize()));
  // A fresh buffer each time: what a short file does not hold reads as zero.
  std::string bytes(size, '\0');
  if (!ReadFileStart(AFileName, bytes)) {
    SetResult(rcError.Code, "Ошибка чтения файла!");
    return;
  }
  DecodeImage(BytesToHexUpper(bytes));
}

Extended TZem73002::GetImageField(std::string_view AImage, uint32_t AEntryOffset, int ARow) const {
  const auto rows = ImageFields();
  if (ARow < 0 || static_cast<size_t>(ARow) >= rows.size()) return kValueMarker;
  return ReadImageField(AImage, AEntryOffset, rows[static_cast<size_t>(ARow)]);
}

bool TZem73002::SetImageField(std::string& AImage, uint32_t AEntryOffset, int ARow, Extended AValue) const {
  const auto rows = ImageFields();
  if (ARow < 0 || static_cast<size_t>(ARow) >= rows.size()) return false;
  return WriteImageField(AImage, AEntryOffset, rows[static_cast<size_t>(ARow)], AValue);
}

int TZem73002::AdapterTypeCount() const { return static_cast<int>(AdapterTypes().size()); }

namespace {
const TAdapterTypeRow& RowAt(std::span<const TAdapterTypeRow> rows, int AIndex) {
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= rows.size()) throw std::out_of_range("adapter type index");
  return rows[static_cast<size_t>(AIndex)];
}
}  // namespace

void TZem73002::AdapterTypeAt(int AIndex, uint8_t& ATypeCode, TAdapterClassRef& AClass) const {
  const auto& t = RowAt(AdapterTypes(), AIndex);
  ATypeCode = static_cast<uint8_t>(t.TypeCode);
  AClass = t.Class;
}

TAdapterClassRef TZem73002::AdapterTypeClassAt(int AIndex) const {
  return RowAt(AdapterTypes(), AIndex).Class;
}

}  // namespace zem
