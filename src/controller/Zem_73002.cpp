// The 7300.2 controller: the data model of its configuration image, and the
// device's framing, login levels, memory blocks and tables. Its command set
// is in Zem_73002Commands.cpp, the image codec and files in
// Zem_73002Image.cpp.

#include "controller/Zem_73002.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/Mathem.h"
#include "core/PacketFrame.h"

namespace zem {

// Writes ABytes bytes lowest first, each through HexByte; for example LeHex(0x012345, 3) yields
// the bytes 0x45, 0x23, 0x01 in that order, and with ABytes 2 the byte 0x01 is dropped.
std::string LeHex(uint32_t AValue, int ABytes) {
  std::string s;
  for (int i = 0; i < ABytes; ++i) s += HexByte(static_cast<int>((AValue >> (8 * i)) & 0xFF));
  return s;
}

// ---------------------------------------------------------------- image

Extended ReadImageField(std::string_view AImage, uint32_t AEntryOffset, const TImageFieldRow& ARow) {
  // The sum is taken in 64 bits so that a large entry offset cannot wrap. The image is hex text,
  // so a field of Size bytes at `at` needs 2 x (at + Size) digits; adapter entry 2 of row 13 lies
  // at 256 + 64 = 320 and needs at least 642 digits.
  const uint64_t at = uint64_t{ARow.Offset} + AEntryOffset;
  if (ARow.Format == kRawImageField || ARow.Size < 1 || ARow.Size > 8 || at > 0xFFFF ||
      2 * (at + ARow.Size) > AImage.size())
    return kValueMarker;
  return ReadValueAt(AImage, static_cast<uint16_t>(at), static_cast<uint8_t>(ARow.Format),
                     static_cast<uint8_t>(ARow.Size));
}

bool WriteImageField(std::string& AImage, uint32_t AEntryOffset, const TImageFieldRow& ARow, Extended AValue) {
  const uint64_t at = uint64_t{ARow.Offset} + AEntryOffset;
  // Only the format, the size and the 16-bit position are checked here; whether the text is long
  // enough is left to WriteValueAt, whose result is returned.
  if (ARow.Format == kRawImageField || ARow.Size < 1 || ARow.Size > 8 || at > 0xFFFF) return false;
  return WriteValueAt(AImage, static_cast<uint16_t>(at), static_cast<uint8_t>(ARow.Format),
                      static_cast<uint8_t>(ARow.Size), AValue);
}

namespace {
// XOR with the mask, then the nibbles swapped: its own inverse, since the
// mask's two nibbles are equal.
std::string ScrambleSeven(std::string_view ABytes) {
  // Always 7 bytes: a shorter argument is padded with zero bytes and bytes past the seventh are
  // ignored.
  std::string out(7, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = i < ABytes.size() ? static_cast<uint8_t>(ABytes[i]) : 0;
    b ^= kPasswordScrambleMask;
    // The shift works on an int, and the cast back to uint8_t drops the bits shifted past bit 7,
    // so only the two swapped nibbles remain.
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

// Without an image read, the password is the hex of the default text and the clock-change moments
// fall in the current year.
TZem73002Eprom::TZem73002Eprom() {
  Password = TextToHex(kDefaultControllerPassword);
  SummerTime = DefaultSummerTime();
  WinterTime = DefaultWinterTime();
}

// Both moments are built from the year Now() gives, so the defaults change with the year the
// object is made in.
TDateTime TZem73002Eprom::DefaultSummerTime() {
  return EncodeDateTime(DecodeDate(Now()).Year, 3, 25, 2, 0, 0);
}

TDateTime TZem73002Eprom::DefaultWinterTime() {
  return EncodeDateTime(DecodeDate(Now()).Year, 10, 25, 3, 0, 0);
}

// The base class copies its own fields; the 7300.2 fields are copied only from another
// TZem73002Eprom, and any other source leaves them as they were.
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

// Each record takes 7 bytes, then one status bit per adapter rounded up to whole bytes, then each
// parameters adapter's data. For example, 10 adapters give 7 + 1 + 1 = 9 bytes plus their sizes;
// adapters of other kinds add nothing.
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
  // Integer division: with RAMSizeCode 3 the archive holds 4 x 32768 - 5632 = 125440 bytes, which
  // gives 13937 records of 9 bytes.
  return len > 0 ? ArchiveSize() / len : 0;
}

// A nonzero hourly rate wins: 4 per hour gives 96 polls. Otherwise the count of the explicit poll
// times is used.
int32_t TZem73002Eprom::PollsPerDay() const { return PollsPerHour != 0 ? PollsPerHour * 24 : PollTimeCount; }

// ---------------------------------------------------------------- device

TZem73002::TZem73002() { SetEpromObject(std::make_shared<TZem73002Eprom>()); }

TZem73002::~TZem73002() { SetPort(nullptr); }

// The sender id is advanced before the body is built, because CheckPacketReply accepts only a
// reply carrying CurrentSenderId. The body is the device byte, the sender byte and then the
// request.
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
  // The payload is cleared first, so a buffer with no matching reply leaves ReplyByte at -1 rather
  // than showing an older reply.
  SetReplyPayload({});
  if (ABuffer.empty()) return;
  const uint8_t device = DeviceId();
  const int sender = CurrentSenderId();
  // Goes on from the bytes the last piece brought: a reply that trickles
  // in is not searched again from its start.
  auto m = ReplySearchOf(ABuffer).Find(ABuffer, [&](std::string_view d) {
    // A reply must carry this request's sender id; its device byte must match too, unless the
    // device id is 255, which accepts any.
    return static_cast<uint8_t>(d[0]) == sender && (static_cast<uint8_t>(d[1]) == device || device == 255);
  });
  if (!m) return;
  ApplyStatus(static_cast<uint8_t>(m->decoded[2]));
  // The payload starts at decoded byte 2, the status, and leaves out the last decoded byte; a
  // decoded reply of 8 bytes gives a payload of 5 bytes.
  SetReplyPayload(BytesToHexUpper(std::string_view(m->decoded).substr(2, m->decoded.size() - 3)));
}

bool TZem73002::Prepare(TCustomDevice* ADevice, uint8_t AAttempt) {
  // Cleared on each attempt, so a retry never reads the payload of the attempt before.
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
      // Writing commands need the full session. Short of it, the full login is requested and false
      // makes the caller log in first; the default branch does the same with the short session.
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
  // Little-endian: payload bytes 0x34 and 0x12 give 0x1234 = 4660.
  const int lo = ReplyByte(1), hi = ReplyByte(2);
  if (lo < 0 || hi < 0) return std::nullopt;
  return lo + 256 * hi;
}
void TZem73002::ReadBlockPasses(const std::string& ARequest, uint8_t ACount, std::string& AData, bool ALongerReply) {
  const size_t want = 2 * static_cast<size_t>(ACount);
  for (int pass = 0; pass < 3; ++pass) {
    Transact(ARequest, 1, Transactions());
    // A failed transaction ends the passes at once with the transport's result; only replies that
    // answer wrongly are retried.
    if (!Succeeded()) return;
    const std::string p = GetReplyPayload();
    // The first 4 digits are the status byte and the echoed count. For ACount 16, want is 32
    // digits, so the payload must hold 36 digits, or more with ALongerReply, and digits 4 to 35
    // become the data.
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
  // RAM addresses go out as 3 bytes, EPROM addresses as 2, so an EPROM address above 0xFFFF loses
  // its high byte.
  const std::string request = AMemType == mkRAM ? HexByte(ctl::kReadRAM) + LeHex(AAddress, 3) + LeHex(ACount, 1)
                                                : HexByte(ctl::kReadEPROM) + LeHex(AAddress, 2) + LeHex(ACount, 1);
  ReadBlockPasses(request, ACount, AData);
  EndDetail();
}

void TZem73002::WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) {
  // Unlike ReadBlock, nothing here checks the reply's contents; the outcome is whatever Transact
  // leaves.
  if (AMemType == mkRAM) {
    Transact(HexByte(ctl::kWriteRAM) + HexByte(XorBytesOfWord(Eprom()->SerialNumber)) + LeHex(AAddress, 3) +
                 LeHex(ACount, 1) + AData,
             1, Transactions());
  } else {
    Transact(HexByte(ctl::kWriteEPROM) + LeHex(AAddress, 2) + LeHex(ACount, 1) + AData, 5, Transactions());
  }
}

Extended TZem73002::GetImageField(std::string_view AImage, uint32_t AEntryOffset, int ARow) const {
  const auto rows = ImageFields();
  // A bad row gives the same kValueMarker as a field that is no number, so callers cannot tell the
  // two apart.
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
  // Adapter type lookups throw on a bad index, unlike the image field accessors, which return a
  // marker or false.
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= rows.size()) throw std::out_of_range("adapter type index");
  return rows[static_cast<size_t>(AIndex)];
}
}  // namespace

void TZem73002::AdapterTypeAt(int AIndex, uint8_t& ATypeCode, TAdapterClassRef& AClass) const {
  const auto& t = RowAt(AdapterTypes(), AIndex);
  // The table's type code is narrowed to one byte.
  ATypeCode = static_cast<uint8_t>(t.TypeCode);
  AClass = t.Class;
}

TAdapterClassRef TZem73002::AdapterTypeClassAt(int AIndex) const {
  return RowAt(AdapterTypes(), AIndex).Class;
}


}  // namespace zem
