/*
 * Implements the controller protocol base and the shared image handling of the command set. A
 * command passes through Transact, which records its code, and then through the device engine:
 * Prepare clears the line and may send a login first, and BuildRequest picks a sender number that
 * owes no answer and frames the request. On the port's worker, DataReceived sends bytes to the
 * login's own buffer while a login waits, and to the engine otherwise. CheckReply then finds the
 * reply naming this device and sender, maps its status and stores its payload. TZem adds saving,
 * loading and writing of configuration images over the abstract encoder and decoder.
 */
#include "core/Zem32.h"

#include <algorithm>

#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/Mathem.h"
#include "core/PacketFrame.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/RegularFile.h"

namespace zem {

namespace {
}  // namespace

// Indexed by the status byte, so the table's order fixes the mapping; for example, status 5 yields
// rcCtlCannotNow, whose code is 15.
const TResultCode* StatusResult(uint8_t AStatus) {
  static const TResultCode* const table[] = {&rcOK,          &rcCtlBadCommand, &rcCtlBadParameters,
                                             &rcCtlWrongMode, &rcCtlNoData,    &rcCtlCannotNow,
                                             &rcCtlHardwareFault};
  return AStatus < 7 ? table[AStatus] : nullptr;
}

TCustomZem::TCustomZem() { SetDeviceId(0); }

TCustomZem::~TCustomZem() {
  // The worker calls DataReceived, which reads this class's members.
  SetPort(nullptr);
}

void TCustomZem::Transact(const std::string& ARequest, uint16_t ATimeOutFactor, uint16_t AAttempts) {
  // A negative value means the first two characters are not a hex pair.
  const int command = HexPairValue(ARequest, 0);
  if (command < 0) {
    // Not a command: nothing is framed or sent.
    SetResult(rcBadParameters);
    return;
  }
  // Stored before the engine runs, because Prepare reads it to exempt clock and version reads from
  // the login.
  FCommandCode = command;
  TDevice::Transact(ARequest, ATimeOutFactor, AAttempts);
}

void TCustomZem::NextSenderId() {
  const int current = FCurrentSenderId.load();
  // The first request takes SenderId as it stands, without looking at owed answers.
  if (current < 0) {
    FCurrentSenderId = FSenderId;
    return;
  }
  // Counted as an offset from SenderId, so that ids wrap within one byte. A
  // count of 0 keeps the number.
  const int currentOffset = (current - FSenderId + 256) % 256;
  int offset = FSenderIDCount == 0 ? currentOffset : currentOffset + 1;
  if (FSenderIDCount != 0 && offset >= FSenderIDCount) offset = 0;
  // With a count of 0 there is one candidate, and (offset+k)%1 is 0, so the id is always SenderId.
  const int candidates = std::max<int>(FSenderIDCount, 1);
  const auto now = SteadyClock::now();
  SteadyClock::time_point earliest = SteadyClock::time_point::max();
  int earliestId = (FSenderId + offset) % 256;
  {
    // FSenderOwedUntil is also written by AnswerOwed, so it is read under the same lock.
    std::lock_guard lock(EngineLock());
    for (int k = 0; k < candidates; ++k) {
      const int id = (FSenderId + (offset + k) % candidates) % 256;
      const SteadyClock::time_point until = FSenderOwedUntil[static_cast<size_t>(id)];
      if (until <= now) {
        FCurrentSenderId = id;
        return;
      }
      if (until < earliest) {
        earliest = until;
        earliestId = id;
      }
    }
  }
  // Every number still has an answer on its way: the first to come free is
  // waited for (a stop ends the wait; the request then ends stopped).
  WaitQuietly(earliest);
  // Taken even when a stop cut the wait short.
  FCurrentSenderId = earliestId;
}

void TCustomZem::AnswerOwed(SteadyClock::time_point ADeadline) {
  const int id = FCurrentSenderId.load();
  if (id < 0) return;
  std::lock_guard lock(EngineLock());
  SteadyClock::time_point& until = FSenderOwedUntil[static_cast<size_t>(id)];
  // The maximum keeps an earlier, longer deadline from being shortened.
  until = std::max(until, ADeadline);
}

bool TCustomZem::SkipLogin() {
  // States 3 and 4 are open sessions; below them a full login is requested.
  if (FLoginState.load() > lsFullRequested) return true;
  FLoginState = lsFullRequested;
  return false;
}

std::string TCustomZem::ScramblePassword(const std::string& AText) const {
  // Always 7 characters; a shorter text counts as padded with zero bytes.
  std::string out(7, '\0');
  for (size_t i = 0; i < 7; ++i) {
    uint8_t b = i < AText.size() ? static_cast<uint8_t>(AText[i]) : 0;
    b ^= kPasswordScrambleMask;
    // Example: '1' (0x31) XOR 0x66 is 0x57, and swapping its nibbles gives 0x75; a padding zero
    // byte becomes 0x66.
    out[i] = static_cast<char>(static_cast<uint8_t>((b << 4) | (b >> 4)));
  }
  return out;
}

std::string TCustomZem::ScrambleNewPassword(const std::string& AText) const { return ScramblePassword(AText); }

bool TCustomZem::SetPassword(const std::string& ANewPassword) {
  BeginAction(0, "Запись пароля", 12, 1);
  (void)ScrambleNewPassword(ANewPassword);
  // The byte after the code is sent as 00.
  Transact(HexByte(ctl::kSetPassword) + "00" + TextToHex(Utf8ToCp1251(ANewPassword)), 1, Transactions());
  // Only the OK code counts as success; a controller status or a timeout leaves the stored
  // password as it was.
  const bool ok = LastResult().Code == rcOK.Code;
  if (ok) SetStoredPassword(ANewPassword);
  return ok;
}

// Cut to its first 7 characters, because Login sends the characters one byte each.
void TCustomZem::SetStoredPassword(const std::string& V) { FPassword = Utf8Left(V, 7); }

uint8_t TCustomZem::FrameChecksum(const std::string& AText, size_t APairCount) {
  return zem::FrameChecksum(AText, APairCount);
}

std::string TCustomZem::BuildRequest(const std::string& ARequest) { return BuildAsciiRequest(ARequest); }

std::string TCustomZem::BuildAsciiRequest(const std::string& ARequest) {
  // The number is fixed before framing so that CheckAsciiReply matches the reply against the same
  // one.
  NextSenderId();
  return BuildAsciiFrame(DeviceId(), static_cast<uint8_t>(FCurrentSenderId.load()), ARequest);
}

std::string TCustomZem::ExtractReply(const std::string&) { return GetReplyPayload(); }

void TCustomZem::CheckReply(std::string& ABuffer) { CheckAsciiReply(ABuffer); }

void TCustomZem::CheckAsciiReply(const std::string& ABuffer) {
  // Cleared first, so a buffer without a matching reply leaves no payload from an earlier one.
  SetReplyPayload({});
  const uint8_t device = DeviceId();
  const int sender = FCurrentSenderId.load();
  auto m = AsciiSearchOf(ABuffer).Find(ABuffer, [&](const AsciiMatch& c) {
    // A DeviceId of 255 accepts a reply from any device, but the sender must match exactly.
    return (c.deviceId == device || device == 255) && c.senderId == sender;
  });
  // Without a match, LastResult stays as it was and more data is awaited.
  if (!m) return;
  ApplyStatus(m->status);
  SetReplyPayload(std::move(m->payload));
  AdvanceLoginState();
}

void TCustomZem::ApplyStatus(uint8_t AStatus) {
  if (const TResultCode* r = StatusResult(AStatus)) SetResult(*r);
}

void TCustomZem::AdvanceLoginState() {
  uint8_t s = FLoginState.load();
  if (s == lsShortRequested) FLoginState = lsShortSession;
  else if (s == lsFullRequested) FLoginState = lsFullSession;
}

PacketReplySearch& TCustomZem::ReplySearchOf(const std::string& ABuffer) {
  // Chosen by the buffer's identity, not its contents, so the login and the engine keep separate
  // search positions.
  return &ABuffer == &FLoginBuffer ? FLoginSearch : ReplySearch();
}

AsciiReplySearch& TCustomZem::AsciiSearchOf(const std::string& ABuffer) {
  return &ABuffer == &FLoginBuffer ? FLoginAsciiSearch : AsciiSearch();
}

void TCustomZem::SetReplyPayload(std::string V) {
  std::lock_guard lock(EngineLock());
  FPayload = std::move(V);
}

std::string TCustomZem::GetReplyPayload() const {
  std::lock_guard lock(EngineLock());
  return FPayload;
}

bool TCustomZem::Prepare(TCustomDevice* ADevice, uint8_t AAttempt) {
  // Set first, because DataReceived accepts a login answer only while the result is still in
  // progress.
  SetResult(rcInProgress);
  // Flushing drops bytes left over from earlier exchanges before a new frame goes out.
  if (TCustomPort* port = Port()) port->Flush();
  const bool ok = TDevice::Prepare(ADevice, AAttempt);
  const int code = FCommandCode.load();
  if (ok && !FPassword.empty() && FPassword != kDefaultControllerPassword && code != ctl::kReadClock &&
      code != ctl::kReadVersion && AAttempt % 2 == 0 && !SkipLogin()) {
    Login();
  }
  return ok;
}

void TCustomZem::Login() {
  // One byte per character on the wire; a short login sends the first three.
  std::string request = HexByte(ctl::kLogin) + TextToHex(Utf8ToCp1251(FPassword));
  // 2 hex digits for the code plus 6 for three characters.
  if (FLoginState.load() < lsFullRequested) request.resize(std::min<size_t>(request.size(), 2 + 6));
  const std::string frame = BuildRequest(request);
  // Stopped while the sender number was waited for: nothing more leaves.
  if (Stopped()) return;
  {
    // The worker appends to these in DataReceived, so they are reset under its lock.
    std::lock_guard lock(EngineLock());
    FLoginBuffer.clear();
    FLoginSearch.Reset();
    FLoginAsciiSearch.Reset();
  }
  FLoginReply.Reset();
  // Raised before sending, so that an answer arriving at once already takes the login path.
  FLoginWaiting = true;
  const auto sent = SteadyClock::now();
  if (TCustomPort* port = Port()) port->Send(frame);
  // A Stop ends the wait at once (the frame that left still owes its
  // answer), and the wait hook keeps the windows live meanwhile.
  (void)WaitQuietly(sent + std::chrono::milliseconds(LoginWaitMs), &FLoginReply);
  // Example: with a LoginWaitMs of 300, an unanswered sender number stays blocked until 600 ms
  // after sending.
  if (!FLoginReply.IsSet()) AnswerOwed(sent + std::chrono::milliseconds(2LL * LoginWaitMs));
  FLoginWaiting = false;
}

void TCustomZem::DataReceived(const std::string& AData) {
  if (FLoginWaiting.load() && !AData.empty()) {
    std::lock_guard lock(EngineLock());
    // Checked again under the lock, since Login may have lowered the flag in between.
    if (FLoginWaiting.load() && LastResult().Code == rcInProgress.Code) {
      FLoginBuffer += AData;
      // A buffer past the limit is dropped whole, together with both search positions.
      if (FLoginBuffer.size() > kReceiveBufferLimit) {
        FLoginBuffer.clear();
        FLoginSearch.Reset();
        FLoginAsciiSearch.Reset();
      }
      CheckReply(FLoginBuffer);
      // Any known status, including a controller error, ends the login wait.
      if (LastResult().Code != rcInProgress.Code) {
        FLoginWaiting = false;
        FLoginReply.Set();
      }
      return;
    }
  }
  TDevice::DataReceived(AData);
}

// ---------------------------------------------------------------- TZem

int TZem::FindRecord(TDateTime) { return -1; }

void TZem::WriteImage(const std::string& AImage) {
  // Two hex digits make one byte. Example: 600 digits give 300 bytes; with a block of 128 that is
  // 3 blocks and a progress total of 48.
  const uint32_t bytes = static_cast<uint32_t>(AImage.size() / 2);
  // A block size of 0 counts as 1.
  const uint32_t block = BlockSize() ? BlockSize() : 1;
  const uint32_t blocks = bytes / block + (bytes % block ? 1 : 0);
  BeginAction(0, "Запись конфигурации устройства", static_cast<int32_t>(12 * blocks + 12), 1);
  WriteMemory(0, AImage, bytes, mkEPROM);
}

void TZem::SaveImageToFile(const std::string& AFileName) {
  std::string image;
  EncodeImage(image);
  // An encoder failure stays in LastResult.
  if (!Succeeded()) return;
  // A non-empty answer from SaveFileAtomically is treated as a failed write.
  if (image.empty() || !SaveFileAtomically(AFileName, HexToBytesLoose(image)).empty())
    SetResult(rcError.Code, "Ошибка записи в файл!");
}

void TZem::LoadImageFromFile(const std::string& AFileName) {
  SetResult(rcOK);
  const TCustomEprom* eprom = GetEprom();
  // With no image object, or a negative ImageSize, at most 0 bytes are read.
  const size_t size = eprom ? static_cast<size_t>(std::max(0, eprom->ImageSize())) : 0;
  std::string bytes;
  if (!ReadRegularFileStart(AFileName, size, bytes).Ok()) {
    SetResult(rcError.Code, "Ошибка чтения файла!");
    return;
  }
  // Pads a short read with zero bytes; the read already stopped at size.
  if (FixedSizeImage()) bytes.resize(size, '\0');
  DecodeImage(BytesToHexUpper(bytes));
}

void TZem::SetEprom(const TCustomEprom& AEprom) {
  // Without an image object, nothing is copied.
  if (TCustomEprom* own = GetEprom()) own->Assign(AEprom);
}

}  // namespace zem
