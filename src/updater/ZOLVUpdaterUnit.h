#pragma once

// The device through which the updater talks to a ZOLV device and its boot
// loader, and the whole upload of a ".fw" firmware file.
//
// TZOLVUpdater speaks the RC controller's packet framing (address 255, three
// attempts of 300 ms, blocks of 128 bytes) and adds the boot-loader command
// set. Every command is one request on the caller's thread, reported through
// OnDetailedInfo (start, retitles, end) and ExternalWaitProc2; it returns true
// exactly when the device's result code is 0.
//
// TZOLVSynchronizer is a small text-command device: the request goes out as
// it is, and "#" (or "OK" while AcceptOK is set) completes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/Zem_73002RC.h"
#include "platform/UserInterface.h"

namespace zem {

// The firmware image and the trailer that goes with "E0".
inline constexpr size_t kFirmwareImageSize = 32768;
inline constexpr size_t kFirmwareMaxTrailer = 10;
inline constexpr uint16_t kFirmwareBlockSize = 128;
// The speed the loader continues at after "EA".
inline constexpr int kLoaderHighSpeed = 57600;
// The mode byte of "2B" while the boot loader runs.
inline constexpr int kLoaderWorkMode = 0xBB;
// Longest computer name in the station record, in bytes of Windows-1251.
inline constexpr size_t kStationNameMax = 25;

struct TFirmwareFile {
  std::string Image;    // 32768 bytes
  std::string Trailer;  // 1 to 10 bytes
};

// Reads a ".fw" file. On failure AError holds the user's message:
// "Файл "name" не найден." for a missing file, "Ошибка при доступе к файлу
// "name": <reason>." for one that cannot be read (not a plain file, no
// rights), "Ошибка при доступе к файлу "name"." for one whose size is not
// 32769 to 32778.
bool LoadFirmwareFile(const std::string& AFileName, TFirmwareFile& AFile, std::string& AError);
// The check and split of a ".fw" file's bytes: false (and AFile untouched)
// unless there are 32769 to 32778 of them.
bool ParseFirmwareBytes(const std::string& AData, TFirmwareFile& AFile);

// The station record of "E5": one length byte, then the name in
// Windows-1251, cut to at most 25 bytes (the length byte counts bytes).
std::string StationRecord(const std::string& AComputerNameUtf8);
// This machine's name (gethostname), UTF-8.
std::string LocalComputerName();

class TZOLVUpdater : public TZem73002RC {
 public:
  TZOLVUpdater();
  ~TZOLVUpdater() override;

  uint32_t LastBlock() const { return FLastBlock; }
  const std::string& LoaderVersion() const { return FLoaderVersion; }

  // Where the file errors of UploadFirmware are shown; none: the process-wide
  // default notifier (and nothing when that is none either).
  void SetMessageNotifier(std::shared_ptr<UserNotifier> ANotifier) { FMessages = std::move(ANotifier); }
  // The name put into the station record; empty: LocalComputerName().
  std::string ComputerName;
  // Called by UploadFirmware once the update has begun, just before the
  // first block goes out: from then on part of the new program may be in
  // the device (empty = not assigned).
  std::function<void()> OnImageBegins;
  // Called by UploadFirmware once every block has been written, before the
  // requests that end the update (empty = not assigned).
  std::function<void()> OnImageSent;
  // How long ExitUpdateMode waits for the hardware reset (500 ms).
  int ResetWaitMs = 500;

  // "0A": the main program's version text.
  bool ReadMainVersion(std::string& AVersion);
  // "E4": LoaderVersion.
  bool ReadLoaderVersion();
  // "F803": the signature bytes after the status.
  bool ReadSignature(std::string& ASignature);
  // "F804" + signature: leave the main program for the loader.
  bool EnterProgrammingMode(const std::string& ASignature);
  // "EA": the loader goes on at 57600 baud.
  bool SwitchHighSpeed();
  // "E0" + trailer length + trailer.
  bool BeginUpdate(const std::string& ATrailer);
  // A run of "E1" from AAddress over ACount bytes of AHexData, in blocks of
  // BlockSize; stops at the first failed block.
  void WriteMemory(uint32_t AAddress, const std::string& AHexData, uint32_t ACount);
  // "E5" + "ddmmyyhhnnss" + the record.
  bool WriteProgrammingInfo(const std::string& AData);
  // "E2".
  bool EndUpdate();
  // "E3" sent once without waiting, then the hardware-reset wait.
  bool ExitUpdateMode();
  // The whole upload from block AStartBlock: "E0", the "E1" run, "E5",
  // "E2", "E3". A file that cannot be used is reported (message box and
  // result 1 with the message) before any request.
  bool UploadFirmware(const std::string& AFileName, uint32_t AStartBlock);
  // A failed log entry (dmStart + dmDoneFail) with the result text and
  // AExtra, unless the result code is accepted or its text empty.
  void ReportUpdateError(const std::string& ACaption, const std::string& AExtra, const std::vector<int>& AAccepted);

  using TCustomDevice::WriteMemory;

 protected:
  // One "E1" block: block number AAddress div 128.
  void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) override;

 private:
  // One command: BeginDetail, Transact, EndDetail; true on result 0.
  bool Command(const std::string& ACaption, const std::string& ARequest);
  void ShowMessage(const std::string& AText);

  uint32_t FLastBlock = 0;
  std::string FLoaderVersion;
  std::shared_ptr<UserNotifier> FMessages;
};

class TZOLVSynchronizer : public TDevice {
 public:
  TZOLVSynchronizer();
  ~TZOLVSynchronizer() override;
  static std::unique_ptr<TZOLVSynchronizer> Create() { return std::make_unique<TZOLVSynchronizer>(); }

  // Shown with each repeated attempt (empty by default).
  std::string Caption;
  // "OK" completes a request too (off by default).
  bool AcceptOK = false;

 protected:
  std::string BuildRequest(const std::string& ARequest) override { return ARequest; }
  std::string ExtractReply(const std::string& ABuffer) override { return ABuffer; }
  void CheckReply(std::string& ABuffer) override;
  void BeforeRetry(uint8_t AAttempt) override;
  void ReadBlock(uint32_t, uint8_t, uint8_t, std::string&) override {}
  void WriteBlock(uint32_t, const std::string&, uint8_t, uint8_t) override {}
};

}  // namespace zem
