/*
 * Loads and checks a ".fw" file, builds the station record and drives the boot-loader commands
 * over the inherited packet transport. UploadFirmware sends "E0" with the trailer, then the "E1"
 * block run through WriteMemory and WriteBlock, then "E5" with a time stamp and the station
 * record, "E2", and finally "E3" followed by a timed wait for the reset. The requests go through
 * Transact and are judged by LastResult, so later steps read LastResult rather than a return
 * value. The synchronizer takes "#" as completion, and also "OK" while AcceptOK is set.
 */
#include "updater/ZOLVUpdaterUnit.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/PacketFrame.h"
#include "platform/CodePage.h"
#include "platform/RegularFile.h"

namespace zem {

namespace {

// Payload bytes from byte AFirst on, as text of the device's code page.
std::string PayloadText(const std::string& APayload, size_t AFirst) {
  // The payload is hex text turned into bytes; an AFirst at or past the end gives empty text
  // instead of letting substr throw.
  const std::string bytes = HexToBytesLoose(APayload);
  return AFirst < bytes.size() ? Cp1251ToUtf8(bytes.substr(AFirst)) : std::string();
}

}  // namespace

bool LoadFirmwareFile(const std::string& AFileName, TFirmwareFile& AFile, std::string& AError) {
  std::string data;
  // At most 32768 + 10 bytes are read, the largest file ParseFirmwareBytes can accept.
  const RegularFileError e = ReadRegularFile(AFileName, kFirmwareImageSize + kFirmwareMaxTrailer, data);
  if (e.Missing()) {
    AError = "Файл \"" + AFileName + "\" не найден.";
    return false;
  }
  // A FIFO or a device is refused like an unreadable file: an unattended run
  // must not hang waiting on it. Where the file could not be read, the
  // reason follows the name; a file of the wrong size (too large to read is
  // one) has none to add.
  if (!e.Ok() && !e.TooLarge) {
    AError = "Ошибка при доступе к файлу \"" + AFileName + "\": " + e.Text() + ".";
    return false;
  }
  if (!ParseFirmwareBytes(data, AFile)) {
    AError = "Ошибка при доступе к файлу \"" + AFileName + "\".";
    return false;
  }
  AError.clear();
  return true;
}

bool ParseFirmwareBytes(const std::string& AData, TFirmwareFile& AFile) {
  // The file must hold the whole image plus 1 to 10 trailer bytes: 32770 bytes, for example, gives
  // a 2-byte trailer.
  if (AData.size() < kFirmwareImageSize + 1 || AData.size() > kFirmwareImageSize + kFirmwareMaxTrailer) return false;
  AFile.Image = AData.substr(0, kFirmwareImageSize);
  AFile.Trailer = AData.substr(kFirmwareImageSize, kFirmwareMaxTrailer);
  return true;
}

std::string StationRecord(const std::string& AComputerNameUtf8) {
  // The length byte counts bytes on the wire: encode first, then cut (one
  // byte is one character in Windows-1251, so the cut never splits one).
  std::string name = Utf8ToCp1251(AComputerNameUtf8);
  if (name.size() > kStationNameMax) name.resize(kStationNameMax);
  // The length byte comes before the name: a 30-byte name is cut to 25 and its length byte is 25.
  return std::string(1, static_cast<char>(name.size())) + name;
}

std::string LocalComputerName() {
  char buf[256] = {};
  // gethostname gets one byte less than the buffer and the last byte is forced to zero, so even a
  // cut name ends.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  buf[sizeof buf - 1] = '\0';
  return buf;
}

// ---------------------------------------------------------------- updater

TZOLVUpdater::TZOLVUpdater() {
  SetDeviceId(255);
  SetPacketMode(true);
  SetTransactions(3);
  SetTimeOutMs(300);
  SetBlockSize(kFirmwareBlockSize);
}

TZOLVUpdater::~TZOLVUpdater() {
  // The transport is stopped before the port is detached from it.
  Stop();
  SetPort(nullptr);
}

bool TZOLVUpdater::Command(const std::string& ACaption, const std::string& ARequest) {
  const TDetailScope detail(*this, ACaption);
  Transact(ARequest, 1, Transactions());
  return LastResult().Code == rcOK.Code;
}

bool TZOLVUpdater::ReadMainVersion(std::string& AVersion) {
  AVersion.clear();
  const TDetailScope detail(*this, "Чтение версии RM");
  Transact(HexByte(zolv::kReadMainVersion), 1, Transactions());
  if (LastResult().Code == rcOK.Code) {
    const std::string p = GetReplyPayload();
    // A payload of 12 or more is decoded as text from its second byte on; a shorter one is kept as
    // received, undecoded.
    AVersion = p.size() >= 12 ? PayloadText(p, 1) : p;
  }
  return LastResult().Code == rcOK.Code;
}

bool TZOLVUpdater::ReadLoaderVersion() {
  const TDetailScope detail(*this, "Чтение версии загрузчика");
  Transact(HexByte(zolv::kReadLoaderVersion), 1, Transactions());
  if (LastResult().Code == rcOK.Code) {
    const std::string p = GetReplyPayload();
    // The loader's reply carries two bytes before its text, one more than the main version's.
    FLoaderVersion = p.size() >= 12 ? PayloadText(p, 2) : p;
  }
  return LastResult().Code == rcOK.Code;
}

bool TZOLVUpdater::ReadSignature(std::string& ASignature) {
  ASignature.clear();
  const TDetailScope detail(*this, "Чтение сигнатуры");
  Transact(HexByte(zolv::kSignature) + HexByte(zolv::kSignatureRead), 1, Transactions());
  if (LastResult().Code == rcOK.Code) {
    const std::string bytes = HexToBytesLoose(GetReplyPayload());
    // The first byte is dropped. A reply of one byte or less still returns true on result 0, but
    // with an empty signature.
    if (bytes.size() > 1) ASignature = bytes.substr(1);
  }
  return LastResult().Code == rcOK.Code;
}

bool TZOLVUpdater::EnterProgrammingMode(const std::string& ASignature) {
  return Command("Вход в режим программирования",
                 HexByte(zolv::kSignature) + HexByte(zolv::kSignatureEnterLoader) + BytesToHexUpper(ASignature));
}

bool TZOLVUpdater::SwitchHighSpeed() { return Command("Переход на высокую скорость", HexByte(zolv::kHighSpeed)); }

bool TZOLVUpdater::BeginUpdate(const std::string& ATrailer) {
  // The trailer length goes out as a single byte; a loaded trailer is at most 10 bytes, so it
  // fits.
  return Command("Начало обновления", HexByte(zolv::kBeginUpdate) + HexByte(static_cast<unsigned>(ATrailer.size())) +
                                          BytesToHexUpper(ATrailer));
}

void TZOLVUpdater::WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t) {
  // The block number comes from the byte address and is sent low byte first: address 256 gives
  // block 2, sent as "02" "00".
  const uint32_t n = AAddress / kFirmwareBlockSize;
  FireDetail(dmRepeat, "Запись блока №" + std::to_string(n), 0);
  Transact(HexByte(zolv::kWriteBlock) + HexByte(n & 0xFF) + HexByte((n >> 8) & 0xFF) + HexByte(ACount) + AData, 1,
           Transactions());
  // FLastBlock holds the last block the device acknowledged. On failure the entry is ended here,
  // which is why WriteMemory returns without calling EndDetail.
  if (LastResult().Code == rcOK.Code) FLastBlock = n;
  else EndDetail();
}

void TZOLVUpdater::WriteMemory(uint32_t AAddress, const std::string& AHexData, uint32_t ACount) {
  BeginDetail("Програмирование...");
  uint32_t address = AAddress;
  while (ACount > 0) {
    // Each step sends BlockSize bytes, or fewer for the last block.
    const uint32_t chunk = BlockSize() > ACount ? ACount : BlockSize();
    // AHexData begins at AAddress and uses two characters per byte: address 384 in a run from 256
    // starts at character 256.
    const size_t from = static_cast<size_t>(address - AAddress) * 2;
    const std::string text = from < AHexData.size() ? AHexData.substr(from, chunk * 2) : std::string();
    WriteBlock(address, text, static_cast<uint8_t>(chunk), 0);
    ACount -= chunk;
    address += chunk;
    if (LastResult().Code != rcOK.Code) return;  // the failed block has ended the entry
  }
  // A run of no blocks must not leave its entry open either.
  EndDetail();
}

bool TZOLVUpdater::WriteProgrammingInfo(const std::string& AData) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[40];
  // tm_year counts from 1900, so % 100 keeps two year digits. The digits go into the hex request
  // unencoded, so each pair becomes one byte whose hex reads as the decimal value.
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                t.tm_year % 100, t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  return Command("Запись времени программирования",
                 HexByte(zolv::kWriteProgrammingInfo) + std::string(stamp) + BytesToHexUpper(AData));
}

bool TZOLVUpdater::EndUpdate() { return Command("Окончание обновления", HexByte(zolv::kEndUpdate)); }

bool TZOLVUpdater::ExitUpdateMode() {
  // "E3" is sent once, without waiting for a reply; ok comes from that single send.
  SetStopAfterSend(true);
  {
    const TDetailScope detail(*this, "Выход из режима обновления");
    Transact(HexByte(zolv::kExitUpdateMode), 1, 1);
  }
  SetStopAfterSend(false);
  const bool ok = LastResult().Code == rcOK.Code;

  BeginDetail("Ожидание Hardware Reset...");
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (;;) {
    const auto elapsed =
        static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    // Each pass calls both wait callbacks and sleeps for at most 100 ms. The last step is shorter,
    // so the wait ends close to ResetWaitMs: with 500 and 450 elapsed, the loop sleeps 50.
    if (elapsed >= ResetWaitMs) break;
    if (ExternalWaitProc) ExternalWaitProc(this, elapsed, 0);
    if (ExternalWaitProc2) {
      TExtWaitProcParams params;
      params.TimeOut = ResetWaitMs;
      params.Left = std::max(0, ResetWaitMs - elapsed);
      params.Attempts = 1;
      params.Attempt = 0;
      params.PrevResult = LastResult();
      ExternalWaitProc2(this, params);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, ResetWaitMs - elapsed)));
  }
  EndDetail();
  return ok;
}

bool TZOLVUpdater::UploadFirmware(const std::string& AFileName, uint32_t AStartBlock) {
  TFirmwareFile file;
  std::string error;
  if (!LoadFirmwareFile(AFileName, file, error)) {
    // Nothing was sent; the result says why, so that no caller takes the
    // untouched result of an earlier command for success.
    SetResult(rcError.Code, error);
    ShowMessage(error);
    return false;
  }
  // The start is clamped to the block count (256). A start of 256 gives a run of no bytes, which
  // only opens and closes its entry.
  const uint32_t start = std::min<uint32_t>(AStartBlock, kFirmwareImageSize / kFirmwareBlockSize);
  const std::string hex = BytesToHexUpper(file.Image);
  SetPacketMode(true);

  bool ok = BeginUpdate(file.Trailer);
  if (ok) {
    if (OnImageBegins) OnImageBegins();
    {
      const TDetailScope detail(*this, "Обновление программы");
      // The hex text is cut at two characters per byte; the count covers the blocks from start to
      // the end of the image.
      WriteMemory(start * kFirmwareBlockSize, hex.substr(static_cast<size_t>(start) * kFirmwareBlockSize * 2),
                  static_cast<uint32_t>(kFirmwareImageSize) - start * kFirmwareBlockSize);
    }
    // WriteMemory returns nothing, so the block run's outcome is read from LastResult.
    ok = LastResult().Code == rcOK.Code;
  }
  if (ok) {
    if (OnImageSent) OnImageSent();
    // The result of "E5" is not checked. "E2" failing skips "E3" and its reset wait.
    WriteProgrammingInfo(StationRecord(ComputerName.empty() ? LocalComputerName() : ComputerName));
    ok = EndUpdate() && ExitUpdateMode();
  }
  // Result codes 0 and 6 make no failed entry; any other code with text does, whichever step set
  // it.
  ReportUpdateError("Ошибка при обновлении ПО", "", {0, 6});
  return ok;
}

void TZOLVUpdater::ReportUpdateError(const std::string& ACaption, const std::string& AExtra,
                                     const std::vector<int>& AAccepted) {
  const TResultCode r = LastResult();
  // A result with empty text, or with an accepted code, makes no entry.
  if (r.Text.empty() || std::find(AAccepted.begin(), AAccepted.end(), r.Code) != AAccepted.end()) return;
  FireDetail(dmStart, ACaption, 0);
  // The extra text (none for the upload) follows on the same line, never
  // after a bare line break that a log shows as a trailing blank.
  FireDetail(dmDoneFail, AExtra.empty() ? r.Text : r.Text + " " + AExtra, 0);
}

void TZOLVUpdater::ShowMessage(const std::string& AText) {
  // The notifier set on this updater comes first; without either notifier the message is not
  // shown.
  const std::shared_ptr<UserNotifier> n = FMessages ? FMessages : DefaultUserNotifier();
  if (n) n->MessageBox(AText, "Ошибка", MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- synchronizer

TZOLVSynchronizer::TZOLVSynchronizer() {
  SetTimeOutMs(100);
  SetTransactions(4);
}

TZOLVSynchronizer::~TZOLVSynchronizer() {
  Stop();
  SetPort(nullptr);
}

void TZOLVSynchronizer::CheckReply(std::string& ABuffer) {
  // Any other buffer sets no result here.
  if (ABuffer == "#" || (AcceptOK && ABuffer == "OK")) SetResult(rcOK);
}

// Each repeated attempt retitles the entry with Caption and the attempt number.
void TZOLVSynchronizer::BeforeRetry(uint8_t AAttempt) { FireDetail(dmRepeat, Caption, AAttempt); }

}  // namespace zem
