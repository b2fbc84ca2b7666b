#pragma once

// The radio module (or GPRS modem module) as a device of the request engine:
// its memory-area command ("40"), version ("1501"), service mode ("1B") and
// restart ("E3"), and on top of them reading and writing the configuration
// image and raw EEPROM bytes. Requests go out in the ASCII framing or the
// ESC-framed packet framing; answers of both kinds are searched for in
// whatever has arrived, and the module's result byte becomes the result.
//
// Threads: the operations run on the caller's thread inside Transact;
// CheckReply and ExtractReply run on the port's worker thread under the
// engine's lock, which also guards ReplyText.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Devices32.h"
#include "radio/rm_net_settings.h"

namespace zem {

// Operations of the memory-area command.
enum : uint8_t { rmOpRead = 0, rmOpWrite = 1, rmOpReadParam = 2, rmOpErase = 3 };

// Memory types the program uses.
enum : uint8_t { rmMemConfig = 0, rmMemConfigSize = 1, rmMemPureEEPROM = 133 };

// EEPROM address of the restarts-per-day byte.
inline constexpr uint16_t kRMRestartsPerDayAddress = 928;

// The module answers result byte 3 ("неизвестная команда"); the engine's own
// code 3 means "still waiting", so the module's answer gets this code instead
// and ends the exchange at once.
inline constexpr int kRMUnknownCommandCode = 0x103;

// What a failed configuration write says of the module once anything may
// have reached it.
inline constexpr const char* kRMMayHoldIncompleteConfiguration = "модуль может хранить неполную конфигурацию";
// The same for a failed EEPROM write.
inline constexpr const char* kRMMayHoldOtherBytes = "в памяти модуля могут остаться не те байты";

// The captions of the actions the module's operations open (OnAction and
// the detail log's start lines): a window tells by them which operation
// runs.
inline constexpr const char* kRMReadConfigurationCaption = "Чтение конфигурации";
inline constexpr const char* kRMWriteConfigurationCaption = "Запись конфигурации";
inline constexpr const char* kRMReadVersionCaption = "Чтение версии устройства";

// The result of a module result byte; false for a byte the module does not
// define (the exchange then goes on waiting).
bool RMResultFromByte(uint8_t AByte, TResultCode& AResult);

// Name of a memory type ("Unknown MT!" for codes without one).
std::string MemTypeName(uint8_t ACode);

// Caption word of a memory operation.
std::string MemOperationCaption(uint8_t AOperation);

// A frame of a read: the elements it asks for.
struct TRMReadFrame {
  uint32_t Address = 0;
  uint32_t Count = 0;
  bool operator==(const TRMReadFrame&) const = default;
};

// The bytes the configuration size is read as: a read frame never asks as
// many where it has a choice, so that nothing keeps the size read waiting.
inline constexpr uint32_t kRMSizeBytes = 2;
// The fewest elements a read may ask a frame: below this there are too few
// counts to keep every frame's clear of the frames before it.
inline constexpr uint32_t kRMMinReadFrame = 4;

// Nothing in the module's answer names its request but its length, so a
// read chooses its frames' counts: the next frame of a read of ACount
// elements from AFirst whose elements before ANext have come, at most
// APerFrame elements of AElementSize bytes, whose answer's bytes are no
// count in AInUse (the counts of the frames whose answers may still come,
// see TAnswerLedger::ShapesInUse; the size's too). As many as a frame
// takes; else, for the last frame, a little more, beginning among the
// elements already read; else a little less, and the rest after it; else a
// little more, outside the read (before it where the address allows).
// None when every count is in use.
std::optional<TRMReadFrame> RMNextReadFrame(uint32_t AFirst, uint32_t ACount, uint32_t ANext, uint32_t APerFrame,
                                            uint32_t AElementSize, const std::set<int>& AInUse);
// The frames of such a read on a clean line, where the counts in use are
// those of the two frames before each and the size's (ARecent: the two
// before the read); none for fewer than kRMMinReadFrame elements a frame.
std::vector<TRMReadFrame> RMReadFrames(uint32_t AFirst, uint32_t ACount, uint32_t APerFrame,
                                       std::vector<int> ARecent = {});

// How many times a read goes over its bytes at most, when passes during
// which the line went out of step do not count.
inline constexpr int kRMReadPasses = 4;
// The version request.
inline constexpr const char* kRMVersionRequest = "1501";
// The service mode's request.
inline constexpr const char* kRMServiceModeRequest = "1B";

// The module's version: only the text is filled.
struct TRMVersion {
  std::string Text;  // UTF-8, from the module's OEM code page
};

class TRM6150 : public TDevice {
 public:
  TRM6150();

  // The function code sent in every request and expected in every answer.
  uint8_t FunctionCode = 0;
  // 1: packet framing; anything else: ASCII framing.
  uint8_t PacketMode = 0;

  // Hex text of the last accepted answer's result byte and data bytes.
  std::string ReplyText() const;

  // One memory-area request. For a read, Data becomes the answer's data
  // bytes (raw); when the answer has none, Data is left as it was. A read
  // takes only an answer of Count bytes, a write one with none (or a
  // module's error).
  bool MemoryCommand(uint8_t AOperation, uint8_t AMemoryType, uint8_t ACount, uint32_t AAddress,
                     std::string& AData);
  // Count elements in frames of at most MaxBytes bytes (a read's frames as
  // RMNextReadFrame gives them, with the counts in use on the line then).
  // Every frame of a read takes only an answer of exactly the bytes it
  // asked for, and the bytes it reads again must be those read before; one
  // that does not marks the line out of step and fails the transfer. A
  // Count of 0, or a read of fewer than kRMMinReadFrame elements a frame,
  // sends nothing and fails; a write needs Count x ElementSize bytes of
  // Data. A single pass: it neither reads again nor reads back (ReadEEPROM,
  // WriteEEPROM and the configuration image's operations do).
  bool MemoryTransfer(uint8_t AOperation, uint8_t AMemoryType, std::string& AData, uint32_t AAddress,
                      uint32_t ACount, uint8_t AElementSize, uint32_t AMaxBytes);

  // Raw EEPROM (memory type 133): reads in frames of at most 32 bytes,
  // writes in frames of 16. Writing 0 bytes succeeds without a request. A
  // read is trusted as ReadTrusted says; a write is always read back so and
  // compared, and a difference or a failed read-back fails it, saying that
  // the module may hold other bytes (kRMMayHoldOtherBytes).
  bool ReadEEPROM(uint16_t AAddress, uint16_t ACount, std::string& AData);
  bool WriteEEPROM(uint16_t AAddress, uint16_t ACount, std::string_view ABuffer);

  // Reads the image and builds a configuration over it. Items of types this
  // program cannot interpret are kept as they are and written back
  // unchanged. Damaged sub-sections and entries leave the rest read: AWhole
  // (when given) then tells False, and writing such a configuration back
  // would erase in the module what was skipped. Fails (and Config is null) when the image
  // cannot be read or not even its root section reads.
  bool ReadConfiguration(std::shared_ptr<IRMConfig>& AConfig, bool* AWhole = nullptr);
  // Serialises the configuration and writes it. A configuration that does
  // not serialise, or whose image would not read back whole, sends nothing
  // and fails.
  bool WriteConfiguration(const std::shared_ptr<IRMConfig>& AConfig);

  // The size, then the bytes, trusted as ReadTrusted says.
  bool ReadConfigurationImage(std::string& AImage);
  // Service mode, then the size and the bytes. A failed service mode does
  // not stop the write, but a Stop during it does (nothing written).
  // Refuses (sending nothing) a size of 0 or a buffer shorter than the
  // size: a size of 0 would empty the module's configuration. Then the
  // image is always read back (ReadConfigurationImage) and compared before
  // the write counts as done: a write's answer carries a result byte only,
  // so nothing else shows a frame lost while another answer took its
  // place. A difference or a failed read-back fails it, saying that the
  // module may hold an incomplete configuration.
  bool WriteConfigurationImage(std::string_view ABuffer, uint16_t ASize);

  // The steps of the image's operations, each a single pass: no read is
  // read again, no write read back.
  bool ReadConfigSize(uint16_t& ASize);
  bool WriteConfigSize(uint16_t ASize);
  bool ReadConfigData(uint32_t AAddress, uint32_t ACount, std::string& AData);
  bool WriteConfigData(uint32_t AAddress, uint32_t ACount, std::string_view ABuffer);

  bool EnterServiceMode();
  // Sends the restart once and reports success without waiting.
  void Restart();
  // Its answer may be of any length, so nothing tells another request's
  // answer taken in its place (a copy, one held back or late) but the text
  // itself, which the module never changes: two version answers in a row
  // must agree (ReadTrusted). On a clean line that is two requests, with no
  // wait.
  bool ReadVersion(TRMVersion& AVersion);

  bool Prepare(TCustomDevice* ADevice, uint8_t AAttempt) override;

 protected:
  std::string BuildRequest(const std::string& ARequest) override;
  void CheckReply(std::string& ABuffer) override;
  std::string ExtractReply(const std::string& ABuffer) override;
  // Any whole answer of this module in the current framing.
  bool FindAnswer(const std::string& ABuffer, size_t& AStart, size_t& AEnd) override;
  // A success answer's shape is its data length; a module's error may
  // answer any frame. Its content: the result byte and the data.
  TAnswerLedger::TAnswerId IdentifyAnswer(const std::string& ABuffer, size_t AStart, size_t AEnd) override;
  bool CountsAnswers() const override { return true; }
  // The engine's block access is not used by this device.
  void ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) override;
  void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) override;

 private:
  bool Ok() const { return LastResult().Code == rcOK.Code; }
  // MemoryCommand whose answer must be of AShape.
  bool MemoryExchange(uint8_t AOperation, uint8_t AMemoryType, uint8_t ACount, uint32_t AAddress, std::string& AData,
                      int AShape);
  // Whether an answer from AAddress with this result byte and this content
  // (the result byte and the data) can answer the running request
  // (CheckReply, under the engine's lock).
  bool Fits(uint8_t AAddress, uint8_t AResult, std::string AContent);
  // An answer as the port's ledger tells it: a success answer's shape is
  // its data length, a module's error may answer any frame; its content is
  // the sender's address, the result byte and the data.
  static TAnswerLedger::TAnswerId RMAnswerId(uint8_t AAddress, uint8_t AResult, std::string AContent);
  // An answer with this function code and address is this module's.
  bool Ours(uint8_t AFunction, uint8_t AAddress) const;
  // One read of the size and the bytes.
  bool ReadImageOnce(std::string& AImage);
  bool ReadEEPROMOnce(uint16_t AAddress, uint16_t ACount, std::string& AData);
  bool ReadVersionOnce(std::string& AText);
  // Reads one EEPROM byte (or, where the count 1 is in use, a few) in a
  // frame whose count no frame whose answer may still come asks, nor the
  // module's version text has where a version answer told it: once its
  // answer is taken, nothing that earlier frames brought comes any more.
  // A module that refuses the read answers it all the same, and it
  // succeeds: where something on the line could have brought that error
  // when it went out, its own answer is owed (and waited for) too.
  bool ReadFence();
  // What a read of some kind says when it cannot be trusted.
  struct TReadTexts {
    const char* Differ;       // two passes gave different bytes
    const char* Unconfirmed;  // no pass, or not two, came through in step
  };
  // Reads by AReadOnce until a pass can be trusted, at most kRMReadPasses
  // times. Each pass is judged once the answers still owed have come or
  // passed their bound. A pass during which the line was marked out of
  // step does not count (it may hold another request's answer) and goes no
  // further than the mark, nor does one that failed on an answer of another
  // length; any other failure ends the read. On a line in step one pass is
  // enough; on a line out of step (before the read, or marked during it)
  // two passes in step must agree, and then the line is in step again.
  // With AAlwaysAgree (an answer whose length tells nothing) two passes in
  // a row must agree on any line; where two differ, one of them was another
  // request's answer: the line is out of step, and the next pass must agree
  // with the last.
  bool ReadTrusted(std::string& AData, const TReadTexts& ATexts, const std::function<bool(std::string&)>& AReadOnce,
                   bool AAlwaysAgree = false);
  // What a write of some kind says when its read-back fails.
  struct TReadBackTexts {
    const char* Differs;     // the bytes read back are not the bytes written
    const char* Unreadable;  // the read-back failed (its reason follows)
    const char* MayHold;     // what the module may now hold
  };
  // Reads back by AReadBack (a trusted read) what a write put on the module
  // and compares.
  bool ConfirmWritten(std::string_view AWritten, const TReadBackTexts& ATexts,
                      const std::function<bool(std::string&)>& AReadBack);
  void OpenAction(uint8_t ACode, const std::string& ACaption, int32_t ASize, uint8_t AType);
  bool Command(const std::string& ARequest);

  std::string FReplyText;  // guarded by the engine's lock
  // The attempt's answer was the module's error (guarded by the engine's
  // lock).
  bool FRefused = false;
  // The module refused the version read's short read (it refuses EEPROM
  // reads): the caller's thread only.
  bool FShortReadRefused = false;
  // The line's marks when the pass of a trusted read that runs began.
  std::optional<unsigned long long> FPassMarks;
  // The lengths of the version text: the last one read right, and the last
  // version answer taken (in this read or an earlier one; another
  // request's answer taken in its place may have another). The caller's
  // thread only.
  std::optional<int> FVersionLength;
  std::optional<int> FVersionAnswerLength;
  // Counts that the read frames of the running read must not ask either
  // (the short read's: a version answer must never be counted as its).
  std::set<int> FAlsoInUse;
};

}  // namespace zem
