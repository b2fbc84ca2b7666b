/*
 * Extends the 7300.2 controller for its RC variant. Its EPROM description adds memory sizes, eight
 * archive bases, routing and modem start-up sections, and takes the record length and archive size
 * from the current base. The device installs that description when it is built, and it decides
 * which commands need a short or a full login session. It also decodes a wider self-test reply and
 * builds memory read and write requests for RAM, Flash and EPROM.
 */
#include "controller/Zem_73002RC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/HexText.h"
#include "core/Mathem.h"

namespace zem {

// The RC variant's default dealer code is 5.
TZem73002RCEprom::TZem73002RCEprom() { DealerCode = 5; }

// The base fields are copied first; the RC fields are copied only when the source is also an RC
// description. Routes and modem start-up are copied in depth: when the source has none they are
// cleared, and otherwise they are created or assigned in place.
void TZem73002RCEprom::Assign(const TCustomEprom& source) {
  TZem73002Eprom::Assign(source);
  const auto* s = dynamic_cast<const TZem73002RCEprom*>(&source);
  if (!s) return;
  RAMSize = s->RAMSize;
  EPROMSize = s->EPROMSize;
  FlashSize = s->FlashSize;
  CurrentBase = s->CurrentBase;
  Bases = s->Bases;
  Programm = s->Programm;
  RCDealerCode = s->RCDealerCode;
  RCDealerFlag = s->RCDealerFlag;
  RCDealerFormat = s->RCDealerFormat;
  ModemParam705 = s->ModemParam705;
  ModemParam706 = s->ModemParam706;
  ModemTime707 = s->ModemTime707;
  ModemTime708 = s->ModemTime708;
  ModemMode = s->ModemMode;
  WatchDog = s->WatchDog;
  DailyRestart = s->DailyRestart;
  Field10Time = s->Field10Time;
  Field10Code = s->Field10Code;
  TechOutput = s->TechOutput;
  ModemOption10 = s->ModemOption10;
  ModemInitPresent = s->ModemInitPresent;
  ModemOption02 = s->ModemOption02;
  ModemParam714 = s->ModemParam714;
  CopySender(s->Sender, Sender);
  if (!s->Routes) Routes.reset();
  else if (!Routes) Routes = TZemRoutes::CreateCopy(*s->Routes);
  else Routes->Assign(*s->Routes);
  if (!s->ModemStartup) ModemStartup.reset();
  else if (!ModemStartup) ModemStartup = TModemInitialization::CreateCopy(*s->ModemStartup);
  else ModemStartup->Assign(*s->ModemStartup);
  BaseFailed = s->BaseFailed;
}

// CurrentBase must be 0 to 7, or out_of_range is thrown; RecordLength and ArchiveSize inherit that
// exception.
const TArchiveBaseDesc& TZem73002RCEprom::CurrentBaseDesc() const {
  if (CurrentBase < 0 || CurrentBase > 7) throw std::out_of_range("archive base");
  return Bases[static_cast<size_t>(CurrentBase)];
}

int32_t TZem73002RCEprom::RecordLength() const { return static_cast<int32_t>(CurrentBaseDesc().RecordLength); }

int32_t TZem73002RCEprom::ArchiveSize() const {
  const TArchiveBaseDesc& b = CurrentBaseDesc();
  // The product is computed in 64 bits; anything above INT32_MAX throws, for example 65535 records
  // of 40000 bytes.
  const uint64_t size = static_cast<uint64_t>(b.RecordLength) * b.MaxRecords;
  if (size > static_cast<uint64_t>(INT32_MAX)) throw std::out_of_range("archive size");
  return static_cast<int32_t>(size);
}

int TZem73002RCEprom::AdapterListEnd() const {
  const int n = AdapterCount;
  // One extra byte follows the list only when there is at least one adapter; with none, the end is
  // the header size.
  return kRCHeaderSize + kRCEntrySize * n + (n > 0 ? 1 : 0);
}

int TZem73002RCEprom::SectionsEnd() const {
  int end = AdapterListEnd();
  if (HasRoutes()) end += Routes->Size();
  // The modem start-up section sits at its own Position, so the end is whichever is further: that
  // section's end or the end of the list and routes.
  if (ModemInitPresent && ModemStartup) end = std::max(end, ModemStartup->Position + ModemStartup->Size());
  return end;
}

TZem73002RC::TZem73002RC() { ReplaceEprom(std::make_shared<TZem73002RCEprom>()); }

bool TZem73002RC::Prepare(TCustomDevice* ADevice, uint8_t AAttempt) { return TZem73002::Prepare(ADevice, AAttempt); }

bool TZem73002RC::ReadWorkMode(int32_t& AMode) {
  BeginDetail("Определение режима работы");
  Transact(HexByte(ctl::kReadWorkMode), 1, Transactions());
  bool ok = false;
  // The payload must be exactly 4 hex digits. The mode byte is stored in FWorkMode and AMode only
  // when it can be read.
  if (Succeeded() && GetReplyPayload().size() == 4) {
    const int mode = ReplyByte(1);
    if (mode < 0) {
      SetResult(rcError.Code, "ошибка при определении режима работы");
    } else {
      FWorkMode = mode;
      AMode = FWorkMode;
      ok = true;
    }
  }
  EndDetail();
  return ok;
}

// Returns true when the current command can be sent without logging in first. The commands in the
// switch always pass. The write and password commands in the full list need a full session; every
// other command needs a short one. When the session is not deep enough, the required depth is
// recorded and the result is false.
bool TZem73002RC::SkipLogin() {
  const int c = CommandCode();
  switch (c) {
    case ctl::kReadVersion: case 0x8A: case 0xEE: case 0xF9: case 0xFD: case ctl::kNoAnswer: case ctl::kLogin:
      return true;
    default:
      break;
  }
  // The codes without a name are the controller's commands that this
  // library never sends.
  const bool full = c == ctl::kWriteEPROM || c == 0x1B || c == 0x1C || c == 0x99 || c == 0x9A || c == 0xB2 ||
                    (c >= 0xC0 && c <= 0xC7) || c == 0xC9 || c == ctl::kWriteRAM || c == ctl::kWriteFlash ||
                    c == ctl::kSetPassword;
  if (full) {
    if (LoginState() >= lsFullSession) return true;
    SetLoginState(lsFullRequested);
    return false;
  }
  if (LoginState() >= lsShortSession) return true;
  SetLoginState(lsShortRequested);
  return false;
}

void TZem73002RC::ReadSelfTest(TSelfTestFlags& AFlags) {
  BeginAction(0, "Чтение результатов тестирования", 16, 1);
  RestartDetail();
  Transact(HexByte(ctl::kReadSelfTest), 1, Transactions());
  if (Succeeded()) {
    static constexpr int kFirst[8] = {0, 1, 9, 3, 10, 11, 12, 13};
    const int b1 = ReplyByte(1), b2 = ReplyByte(2);
    if (b1 >= 0) {
      // Unlike the base class, flags are not cleared first, so those not set here keep the
      // caller's values. Byte 1's bits 0 to 7 go to flags 0, 1, 9, 3, 10, 11, 12 and 13, each true
      // when the bit is clear. Byte 2's bits go to flags 14 to 21, each true when the bit is set.
      for (int i = 0; i < 8; ++i) AFlags[kFirst[i]] = !((b1 >> i) & 1);
    }
    if (b2 >= 0) {
      for (int i = 0; i < 8; ++i) AFlags[14 + i] = ((b2 >> i) & 1) != 0;
    }
  }
  EndDetail();
}

void TZem73002RC::ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) {
  // A memory kind above mkEPROM throws before anything is sent. RAM and Flash reads use a 3-byte
  // address, EPROM reads a 2-byte one, and each has a 1-byte count.
  if (AMemType > mkEPROM) throw std::out_of_range("memory kind");
  char addr[8];
  std::snprintf(addr, sizeof addr, "%06X", AAddress & 0xFFFFFF);
  BeginDetail(std::string("Чтение ") + kRCMemoryNames[AMemType] + " 0x" + addr + " " + std::to_string(ACount) +
              " byte(s)");
  std::string request;
  switch (AMemType) {
    case mkRAM: request = HexByte(ctl::kReadRAM) + LeHex(AAddress, 3) + LeHex(ACount, 1); break;
    case mkFlash: request = HexByte(ctl::kReadFlash) + LeHex(AAddress, 3) + LeHex(ACount, 1); break;
    default: request = HexByte(ctl::kReadEPROM) + LeHex(AAddress, 2) + LeHex(ACount, 1); break;
  }
  // The RC controller's reply may carry more than the block; the rest is
  // not data.
  ReadBlockPasses(request, ACount, AData, true);
  EndDetail();
}

void TZem73002RC::WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) {
  // RAM and Flash writes carry a guard byte derived from the serial number; EPROM writes carry
  // none and pass 5 instead of 1 to Transact.
  const std::string guard = HexByte(XorBytesOfWord(Eprom()->SerialNumber));
  switch (AMemType) {
    case mkRAM:
      Transact(HexByte(ctl::kWriteRAM) + guard + LeHex(AAddress, 3) + LeHex(ACount, 1) + AData, 1, Transactions());
      break;
    case mkFlash:
      Transact(HexByte(ctl::kWriteFlash) + guard + LeHex(AAddress, 3) + LeHex(ACount, 1) + AData, 1, Transactions());
      break;
    case mkEPROM:
      Transact(HexByte(ctl::kWriteEPROM) + LeHex(AAddress, 2) + LeHex(ACount, 1) + AData, 5, Transactions());
      break;
    default:
      // Nothing is sent for a memory the controller does not have, and the
      // caller must not take the previous result for this write's.
      SetResult(rcBadParameters);
      break;
  }
}

}  // namespace zem
