#pragma once

// The 7300.2 controller: its command set in both framings (ASCII lines or
// packets, chosen by PacketMode), and the data model of its 4480-byte
// configuration image.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "adapters/AdapterTypes.h"
#include "core/Adapters.h"
#include "core/Zem32.h"

namespace zem {

// One field of a configuration image: where it lies and how its value is
// encoded (value format code, Mathem.h; 9 = raw bytes, copied as they stand).
struct TImageFieldRow {
  std::string_view Caption;
  uint32_t Offset = 0;
  uint32_t Size = 0;
  uint32_t Format = 0;
};

// Format code of a field of raw bytes.
inline constexpr uint32_t kRawImageField = 9;

// The fields of the 7300.2 image. Rows 13 to 20 describe adapter entry n at
// an entry offset of 32 x n, row 12 poll time i at 2 x i, row 24
// clock-change moment i at 3 x i.
inline constexpr TImageFieldRow Zem73002ImageFieldTable[] = {
    {"Серийный номер", 0, 2, 1},
    {"Сетевой номер", 2, 1, 1},
    {"Объем RAM", 3, 1, 1},
    {"Макс. кол-во записей", 4, 2, 1},
    {"Значение указателя", 6, 2, 1},
    {"Отчетный период", 8, 1, 0},
    {"Кол-во опросов", 9, 1, 1},
    {"Длина записи", 10, 2, 1},
    {"Скорость", 12, 1, 1},
    {"Код \"диллера\"", 13, 1, 1},
    {"Кол-во адаптеров", 14, 1, 1},
    {"КС 1", 255, 1, 1},
    {"Время опроса", 15, 1, 0},
    {"Тип устройства", 256, 1, 1},
    {"Сетевой номер", 257, 1, 1},
    {"Номер канала RS-232", 258, 1, 1},
    {"Скорость обмена", 259, 1, 1},
    {"Таймаут", 260, 1, 1},
    {"Кол-во попыток опроса", 261, 1, 1},
    {"Данные для адаптера", 262, 21, kRawImageField},
    {"Поля в базе данных", 283, 5, 1},
    {"КС2", 4352, 1, 1},
    {"Загружаемый текст", 4480, 3711, 1},
    {"KC3", 8191, 1, 1},
    {"Время перевода часов", 4360, 1, 0},
};

// The number at a field of a hex image (the field's offset + AEntryOffset);
// kValueMarker for a field that is no number (raw bytes, more than 8 bytes)
// or does not lie in the text.
Extended ReadImageField(std::string_view AImage, uint32_t AEntryOffset, const TImageFieldRow& ARow);
// Writes a number over a field of a hex image in place; false, writing
// nothing, for a field that is no number or does not lie in the text.
bool WriteImageField(std::string& AImage, uint32_t AEntryOffset, const TImageFieldRow& ARow, Extended AValue);

// The names of the controller's line speeds, and of its character frames
// (FrameFormat 0 to 2). Which speed a speed code stands for is the
// controller's: nothing here maps codes to speed names.
inline constexpr const char* kSpeedNames[] = {"57600", "28800", "19200", "9600", "4800", "2400", "1200",
                                             "600",   "300",   "150",   "110",  "100",  "75",   "50"};
inline constexpr const char* kFrameNames[] = {"8N1", "8O1", "8E1"};

// Images the 7300.2 controller cannot hold: refused whole, nothing decoded
// or written.
inline const TResultCode rcImageSize{1, "Неверный размер конфигурации"};
inline const TResultCode rcImageAdapterCount{1, "Недопустимое количество адаптеров в конфигурации"};
inline const TResultCode rcImageTextLength{1, "Текст инициализации модема не помещается в конфигурацию"};

class TZem73002Eprom : public TAdaptersEprom {
 public:
  TZem73002Eprom();
  static std::unique_ptr<TZem73002Eprom> Create() { return std::make_unique<TZem73002Eprom>(); }

  void Assign(const TCustomEprom& source) override;
  int32_t ImageSize() const override { return 4480; }
  int32_t RecordLength() const override;
  int32_t ArchiveSize() const override { return (RAMSizeCode + 1) * 32768 - 5632; }
  int32_t RecordCapacity() const override;
  uint16_t MaxTextLength() const override { return 128; }
  int32_t PollsPerDay() const override;

  static TDateTime DefaultSummerTime();
  static TDateTime DefaultWinterTime();

  // The access password as the image stores it (7 scrambled bytes) and as
  // the Password field holds it (14 hex digits of the plain bytes). One
  // scramble serves both ways; a short argument counts as padded with
  // zero bytes.
  static std::string DecodeAccessPassword(std::string_view AStored);
  static std::string EncodeAccessPassword(std::string_view AHex);

  // Copies the fields below from another image (Assign without the
  // adapters and the inherited fields).
  void AssignImageFields(const TZem73002Eprom& source);

  uint8_t RAMSizeCode = 3;
  uint16_t MaxRecords = 0;
  uint8_t ReportPeriod = 0;
  uint8_t LinkSpeed = 0;
  uint8_t AdapterCount = 0;
  std::array<double, 120> PollTimes{};
  std::array<bool, 120> PollTimeFlags{};
  int32_t PollTimeCount = 1;
  bool ModemPresent = false;
  int32_t InitParam = 0;
  int32_t InitTime = 0;  // ms
  // The start-up text: the image's bytes as they stand (a modem command
  // text, sent by the controller byte for byte; no code-page conversion).
  std::string InitText;
  std::string Password;  // 14 hex digits
  int32_t ClockCorrection = 0;
  TDateTime WinterTime = 0;
  TDateTime SummerTime = 0;
  int32_t LinkFlag = 0;
  int32_t LinkFormat = 0;
  int32_t DealerCode = 3;
  int32_t DealerFlag = 0;
  int32_t DealerFormat = 0;
};

class TZem73002 : public TZem {
 public:
  TZem73002();
  ~TZem73002() override;

  TZem73002Eprom* Eprom() const { return static_cast<TZem73002Eprom*>(GetEprom()); }

  int FindRecord(TDateTime ATime) override;
  TVersion ReadVersion() override;
  TDateTime ReadClock() override;
  void SetClock(TDateTime ATime) override;
  bool SetClockAligned(TDateTime ADeviceTime, TDateTime ADelay) override;
  TDateTime ReadClockAndDelay(TDateTime& ADelay) override;
  void SetClockOnce(TDateTime ATime) override;
  std::unique_ptr<TZemDataBlock> PollAdapter(int AIndex) override;
  std::unique_ptr<TZemRecord> ReadRecord(int ANumber) override;
  int ReadCurrentRecordNumber() override;
  int ReadMaxRecords() override;
  std::unique_ptr<TZemRecord> DecodeRecord(const std::string& AData) override;
  void SendNoAnswerCommand() override;
  // The image from and to EPROM address 0; a failed read, and an image
  // that cannot be encoded, leave the image object as it was and write
  // nothing.
  void ReadConfiguration() override;
  void WriteConfiguration() override;
  // Hex text of the whole image (8960 digits) into the image object. A text
  // that is too short, a wrong check byte 1 or more adapters than
  // MaxAdapters leave the object unchanged; a wrong check byte 2 is reported
  // after a complete decoding.
  void DecodeImage(const std::string& AImage) override;
  // The image object as 8960 hex digits; more adapters than MaxAdapters or
  // a start-up text longer than its length byte tells are refused with an
  // empty text.
  void EncodeImage(std::string& AImage) override;
  void StartSelfTest() override;
  void ReadSelfTest(TSelfTestFlags& AFlags) override;
  uint8_t MaxAdapters() const override { return 15; }
  int AdapterTypeCount() const override;
  void AdapterTypeAt(int AIndex, uint8_t& ATypeCode, TAdapterClassRef& AClass) const override;
  TAdapterClassRef AdapterTypeClassAt(int AIndex) const override;

  // A field of the image text by row of ImageFields(), at the row's offset
  // + AEntryOffset.
  Extended GetImageField(std::string_view AImage, uint32_t AEntryOffset, int ARow) const;
  bool SetImageField(std::string& AImage, uint32_t AEntryOffset, int ARow, Extended AValue) const;
  void GetArchiveInfo(int AArchive, TArchiveInfo& AInfo) override;
  bool SkipLogin() override;
  bool Prepare(TCustomDevice* ADevice, uint8_t AAttempt) override;

  // Memory access for ReadMemory/WriteMemory: type 0 RAM, others EPROM.
  void ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) override;
  void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) override;

 protected:
  // The image is always its 4480 bytes: a shorter file loads into its start.
  bool FixedSizeImage() const override { return true; }
  // The controller's adapter type table.
  virtual std::span<const TAdapterTypeRow> AdapterTypes() const { return Zem73002AdapterTypeTable(); }
  // The controller's image field table.
  virtual std::span<const TImageFieldRow> ImageFields() const { return Zem73002ImageFieldTable; }
  std::string BuildRequest(const std::string& ARequest) override;
  void CheckReply(std::string& ABuffer) override;

  // The reply payload's byte n (0 = the status), -1 when it is not there.
  int ReplyByte(size_t n) const;
  // The little-endian word in the payload's bytes 1 and 2 (a record number
  // or count); none when the reply is shorter.
  std::optional<int> ReplyWord() const;
  // The record commands of both generations. The two differ by design in
  // two answers: a record search whose reply is too short for a record
  // number is -1 on the 7300.2 (no operation of it raises for a bad reply)
  // and a range error to the caller on the RC; an archive that reports a
  // record count of 0 gives -1 on the 7300.2 (the count minus one) and is
  // refused as an unreadable count on the RC.
  enum class TShortReply { kMinusOne, kThrows };
  enum class TEmptyArchive { kMinusOne, kRefused };
  // Sends a record search and answers the number of reply bytes 1-2; -1 when
  // the request failed.
  int SearchRecord(const std::string& ARequest, TShortReply AShort);
  // The record number of reply bytes 1-2; 0 when the request failed, and
  // rcError "некорректный номер текущей записи" for a reply too short.
  int ReadRecordNumberReply(const std::string& ARequest);
  // The record count of reply bytes 1-2, minus one; 0 when the request
  // failed, and rcError "некорректное количество записей" for a count that
  // cannot be read.
  int ReadRecordCountReply(const std::string& ARequest, TEmptyArchive AEmpty);
  // The data block of one adapter in an archive record's hex text: the
  // adapter decodes its data from byte ADataAt on; the block gets the
  // record's moment, the adapter's bit ABit of the status bits from byte
  // AStatusAt, and is usable. None when the adapter decodes nothing; the
  // adapter's result is left in LastResult.
  std::unique_ptr<TZemDataBlock> DecodeAdapterRecordBlock(const std::string& AData, TParametersAdapter& AAdapter,
                                                          size_t ADataAt, TDateTime AMoment, size_t AStatusAt,
                                                          size_t ABit);
  // ReadBlock's passes over one command: up to 3 until the echo matches and
  // the reply holds the block (exactly the count of bytes, or, with
  // ALongerReply, at least that many, the rest ignored). A reply that never
  // matches ends with rcError, data unchanged.
  void ReadBlockPasses(const std::string& ARequest, uint8_t ACount, std::string& AData, bool ALongerReply = false);
  // The image's replacement (the RC controller puts its own in).
  void ReplaceEprom(std::shared_ptr<TCustomEprom> AEprom) { SetEpromObject(std::move(AEprom)); }

 private:
  void CheckPacketReply(const std::string& ABuffer);
};

// Hex of a whole number as `bytes` little-endian bytes.
std::string LeHex(uint32_t AValue, int ABytes);

}  // namespace zem
