#pragma once

// The controller protocol base of the Zem 7300 family. TCustomZem frames
// requests as ASCII hex lines, rotates the sender id of successive requests,
// finds the controller's reply among whatever the line delivers, maps the
// reply's status byte to a result code and logs in with the stored password
// before protected commands. TZem declares the controller's command set,
// which the controller classes implement.
//
// Threads: CheckReply and the login-state advance run on the port's worker
// under the engine's lock; BuildRequest, Prepare and the commands run on the
// caller's thread. The state they share is atomic or under that lock.

#include <atomic>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Adapters.h"
#include "core/DataRecords.h"
#include "core/DateTime.h"
#include "core/Devices32.h"
#include "platform/Event.h"

namespace zem {

// Results of the controller's reply status (statuses 1 to 6) and of the
// series adapters' poll decoding (105).
inline const TResultCode rcCtlBadCommand{101, "неизвестная команда или неверный формат команды"};
inline const TResultCode rcCtlBadParameters{102, "некорректные параметры команды"};
inline const TResultCode rcCtlWrongMode{103, "невозможно выполнить команду в данном режиме"};
inline const TResultCode rcCtlNoData{104, "данные отсутствуют"};
inline const TResultCode rcCtlNoAdapterAnswer{105, "нет ответа от адаптера"};
inline const TResultCode rcCtlCannotNow{15, "невозможно выполнить команду сейчас"};
inline const TResultCode rcCtlHardwareFault{16, "неисправность оборудования"};

// The controller's factory password: with it (or none) no login is sent.
inline constexpr std::string_view kDefaultControllerPassword = "7654321";

// Passwords are scrambled byte by byte: XOR with this mask, then the two
// nibbles swapped. Its nibbles are equal, so scrambling twice gives the text
// back and one routine serves both directions.
inline constexpr uint8_t kPasswordScrambleMask = 0x66;
static_assert((kPasswordScrambleMask >> 4) == (kPasswordScrambleMask & 0x0F));

// The result of a reply status: 0 OK, 1-4 codes 101-104, 5 code 15, 6 code
// 16; none for 7 and above (the reply is then still awaited).
const TResultCode* StatusResult(uint8_t AStatus);

// Login states.
enum : uint8_t {
  lsNone = 0,
  lsShortRequested = 1,
  lsFullRequested = 2,
  lsShortSession = 3,
  lsFullSession = 4,
};

class TCustomZem : public TDevice {
 public:
  TCustomZem();
  ~TCustomZem() override;

  // Takes the command code from the first two hex digits of ARequest; a
  // request that does not begin with two hex digits ends with
  // rcBadParameters and nothing is sent.
  void Transact(const std::string& ARequest, uint16_t ATimeOutFactor, uint16_t AAttempts) override;
  bool Prepare(TCustomDevice* ADevice, uint8_t AAttempt) override;
  // A login answer is taken here while the login waits; all else goes to
  // the engine.
  void DataReceived(const std::string& AData) override;

  // The next sender number in rotation whose answer is not still owed (a
  // frame with it timed out less than its bound ago): an answer held back
  // just as long as the rotation would otherwise be taken for a later
  // request. When every number is owed, waits for the first to come free.
  virtual void NextSenderId();
  // True when the command in progress needs no login now; otherwise raises
  // the login state to the level it needs and answers false.
  virtual bool SkipLogin();
  virtual std::string ScramblePassword(const std::string& AText) const;
  virtual std::string ScrambleNewPassword(const std::string& AText) const;
  // Sends "FA" "00" + the new password (as hex of its Windows-1251
  // characters); on success its first 7 characters become the stored
  // password.
  virtual bool SetPassword(const std::string& ANewPassword);
  // A slot of the protocol base with no use yet: answers false, sends
  // nothing.
  virtual bool ReservedQuery() const { return false; }

  static uint8_t XorBytesOfWord(uint16_t AValue) { return static_cast<uint8_t>((AValue >> 8) ^ (AValue & 0xFF)); }
  static uint8_t FrameChecksum(const std::string& AText, size_t APairCount);

  uint8_t SenderId() const { return FSenderId; }
  void SetSenderId(uint8_t V) { FSenderId = V; }
  int CurrentSenderId() const { return FCurrentSenderId.load(); }
  uint8_t SenderIDCount() const { return FSenderIDCount; }
  void SetSenderIDCount(uint8_t V) { FSenderIDCount = V; }
  uint8_t LoginState() const { return FLoginState.load(); }
  void SetLoginState(uint8_t V) { FLoginState = V; }
  int CommandCode() const { return FCommandCode.load(); }
  bool PacketMode() const { return FPacketMode.load(); }
  void SetPacketMode(bool V) { FPacketMode = V; }
  const std::string& Password() const { return FPassword; }
  // Stores the login password (UTF-8, its first 7 characters). It travels
  // to the controller in Windows-1251, one byte per character.
  void SetStoredPassword(const std::string& V);
  // How long a login waits for its answer (300 ms).
  int LoginWaitMs = 300;

 protected:
  std::string BuildRequest(const std::string& ARequest) override;
  std::string ExtractReply(const std::string& ABuffer) override;
  void CheckReply(std::string& ABuffer) override;
  // Every reply carries the sender number of its request, and CheckReply
  // takes only the current one's.
  bool AnswersNameTheirRequest() const override { return true; }
  // Keeps the current sender number from being used again before ADeadline.
  void AnswerOwed(SteadyClock::time_point ADeadline) override;

  // The ASCII frame and reply test (the controller classes add the packet
  // framing on top).
  std::string BuildAsciiRequest(const std::string& ARequest);
  void CheckAsciiReply(const std::string& ABuffer);
  // Sets LastResult from a reply status (7 and above leave it awaited).
  void ApplyStatus(uint8_t AStatus);
  // 1 -> 3, 2 -> 4; other states stay.
  void AdvanceLoginState();
  // Reply payload, under the engine's lock.
  void SetReplyPayload(std::string V);
  std::string GetReplyPayload() const;
  // The resumable packet and ASCII searches over ABuffer (CheckReply, under
  // the engine's lock): the login's own while a login answer is searched,
  // else the engine's.
  PacketReplySearch& ReplySearchOf(const std::string& ABuffer);
  AsciiReplySearch& AsciiSearchOf(const std::string& ABuffer);

 private:
  void Login();

  uint8_t FSenderIDCount = 5;
  std::atomic<int> FCurrentSenderId{-1};
  // Until when each sender number's answer may still come (engine lock).
  std::array<SteadyClock::time_point, 256> FSenderOwedUntil{};
  std::string FPayload;  // engine lock
  uint8_t FSenderId = 0;
  std::atomic<uint8_t> FLoginState{0};
  std::atomic<int> FCommandCode{0};
  std::atomic<bool> FPacketMode{false};
  std::string FPassword;
  // The login's own receive path.
  std::atomic<bool> FLoginWaiting{false};
  std::string FLoginBuffer;  // engine lock
  // Over FLoginBuffer; engine lock.
  PacketReplySearch FLoginSearch;
  AsciiReplySearch FLoginAsciiSearch;
  TEvent FLoginReply;
};

// Controller version as read by "0A".
struct TVersion {
  std::string Text;
  int32_t Major = 0;
  int32_t Minor = 0;
  std::string Suffix;
};

// Self-test results; a set flag reports a fault.
using TSelfTestFlags = std::array<bool, 22>;

struct TArchiveInfo {
  int32_t RecordLength = 0;
  uint8_t MemoryType = 0;  // 0 RAM, 1 Flash, 2 EPROM
  uint32_t StartAddress = 0;
  int32_t RecordCount = 0;
  int32_t CurrentRecord = 0;
  int32_t TotalBytes = 0;
};

// An adapter class as the type tables hold it: its factory.
using TAdapterClassRef = std::unique_ptr<TCustomAdapter> (*)(TCustomEprom* AOwner);

class TZem : public TCustomZem {
 public:
  TZem() = default;

  virtual int FindRecord(TDateTime ATime);  // -1 here
  virtual TVersion ReadVersion() = 0;
  virtual TDateTime ReadClock() = 0;
  virtual void SetClock(TDateTime ATime) = 0;
  virtual bool SetClockAligned(TDateTime ADeviceTime, TDateTime ADelay) = 0;
  virtual TDateTime ReadClockAndDelay(TDateTime& ADelay) = 0;
  virtual void SetClockOnce(TDateTime ATime) = 0;
  virtual std::unique_ptr<TZemDataBlock> PollAdapter(int AIndex) = 0;
  virtual std::unique_ptr<TZemRecord> ReadRecord(int ANumber) = 0;
  virtual int ReadCurrentRecordNumber() = 0;
  virtual int ReadMaxRecords() = 0;
  virtual std::unique_ptr<TZemRecord> DecodeRecord(const std::string& AData) = 0;
  virtual void SendNoAnswerCommand() = 0;
  virtual void ReadConfiguration() = 0;
  virtual void WriteConfiguration() = 0;
  // The encoded image's bytes as they stand, through a temporary file and a
  // rename, so that a failed save keeps the old file ("Ошибка записи в
  // файл!"). An image that cannot be encoded is not written (the encoder's
  // refusal stays in LastResult), nor is one that encodes to no bytes: it
  // would replace a file with an empty one ("Ошибка записи в файл!").
  virtual void SaveImageToFile(const std::string& AFileName);
  // Reads a plain file only (a FIFO or a device is "Ошибка чтения файла!",
  // never waited on), at most the image's size (ImageSize of the image
  // object): a longer file gives its start. A shorter file fills the start
  // of an image of one size (FixedSizeImage) and the rest reads as zero; an
  // image as long as its sections is decoded as the file holds it. The
  // decoder then refuses what it cannot take.
  virtual void LoadImageFromFile(const std::string& AFileName);
  virtual void DecodeImage(const std::string& AImage) = 0;
  virtual void EncodeImage(std::string& AImage) = 0;
  virtual void StartSelfTest() = 0;
  virtual void ReadSelfTest(TSelfTestFlags& AFlags) = 0;
  virtual uint8_t MaxAdapters() const = 0;
  virtual int AdapterTypeCount() const = 0;
  virtual void AdapterTypeAt(int AIndex, uint8_t& ATypeCode, TAdapterClassRef& AClass) const = 0;
  virtual TAdapterClassRef AdapterTypeClassAt(int AIndex) const = 0;
  // A slot of the command set with no use yet: does nothing.
  virtual void ReservedCommand(int32_t /*AValue*/) {}
  // Writes a hex image to the configuration memory (type 2) from address 0.
  virtual void WriteImage(const std::string& AImage);
  virtual void GetArchiveInfo(int AArchive, TArchiveInfo& AInfo) = 0;

  // Copies AEprom into the device's own image object (which keeps its class).
  void SetEprom(const TCustomEprom& AEprom);

  // Kept for the controller classes; the base does not use them.
  std::string FZemText;
  int32_t FZemValue = 0;

 protected:
  // Whether every image of this controller is ImageSize bytes long (the
  // 7300.2's) rather than as long as its sections (the 7300.2RC's).
  virtual bool FixedSizeImage() const { return false; }
};

}  // namespace zem
