#pragma once

// The 7300.2RC controller: memory access to RAM, Flash and EPROM with a count
// echo, the work-mode query, the two-byte self-test and its own login levels;
// its archive bases and records (Zem_73002RCArchive.cpp); and its 18,432-byte
// configuration image with the adapter list, routes, modem start-up, sender
// and programme sections (Zem_73002RCImage.cpp).

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "controller/ModemInit.h"
#include "controller/RCRoutes.h"
#include "controller/RCSender.h"
#include "controller/Zem_73002.h"
#include "core/DeviceCodes.h"

namespace zem {

// One archive base of the RC image.
struct TArchiveBaseDesc {
  uint8_t BaseType = 0;
  uint8_t MemoryType = 0;
  uint32_t StartAddress = 0;
  uint8_t DateEnd = 0;
  uint8_t DateFirst = 0;
  uint32_t RecordLength = 0;
  uint32_t MaxRecords = 0;
  uint32_t BufferAddress = 0;
  uint8_t PollCount = 0;
  uint8_t PeriodCode = 0;
  uint8_t AdapterCount = 0;
  uint32_t ExtraSize = 0;
  std::array<uint8_t, 32> AdapterSet{};
  bool operator==(const TArchiveBaseDesc&) const = default;
};

// The analysis programme of the RC image.
struct TProgrammDesc {
  int32_t ProgMode = 0;
  int32_t ProgAddress = 0;
  int32_t ProgLength = 0;
  int32_t Param646 = 0, Param647 = 0, Param648 = 0, Param650 = 0, Param651 = 0;
  bool ProgFlag90 = false, ProgFlag0 = false, ProgFlag1 = false, ProgFlag2 = false, ProgFlag3 = false;
  std::string ProgText;
  bool operator==(const TProgrammDesc&) const = default;
};

// Names of the memory kinds (TMemoryKind, DeviceCodes.h), by kind.
inline constexpr const char* kRCMemoryNames[] = {"RAM", "Flash", "EPROM"};

// Base types and base period names (index = code).
inline constexpr uint8_t kBaseUnused = 0;
inline constexpr uint8_t kBasePeriodic = 1;
inline constexpr uint8_t kBaseEvents = 2;
inline constexpr uint8_t kBaseJournal = 3;
inline constexpr uint8_t kBaseArchive = 4;
inline constexpr uint8_t kBaseOnChange = 5;
inline constexpr const char* kBaseTypeNames[] = {"Не используется", "Периодическая", "Событийная",
                                                 "Журнал",          "Архивная",      "По изменению"};
inline constexpr const char* kBasePeriodNames[] = {"год", "месяц", "сутки", "час", "минута"};

// Image sizes: the fixed header, an adapter entry, a base block, the image.
inline constexpr int kRCHeaderSize = 768;
inline constexpr int kRCEntrySize = 32;
inline constexpr int kRCBaseBlockSize = 48;
inline constexpr int kRCImageSize = 18432;

// The fields of the RC image. Rows 12 to 20 describe adapter entry i at an
// entry offset of 32 x i, rows 25 to 36 base block k at 48 x k; row 11 serves
// poll time i at 2 x i, row 23 clock-change byte i, row 35 byte j of the
// adapter bit field. Row 21 (the adapter list's check byte) lies at 768 + 32n.
inline constexpr TImageFieldRow RCImageFieldTable[] = {
    {"Серийный номер", 0, 2, 1},          {"Сетевой номер", 2, 1, 1},
    {"Старшие адреса RAM", 3, 2, 1},      {"Старшие адреса EPROM", 5, 2, 1},
    {"Старшие адреса Flash", 7, 2, 1},    {"Число баз", 9, 1, 1},
    {"Не используется", 10, 2, 1},        {"Скорость", 12, 1, 1},
    {"Код \"диллера\"", 13, 1, 1},        {"Кол-во адаптеров", 14, 1, 1},
    {"КС 1", 255, 1, 1},                  {"Время опроса", 15, 1, 0},
    {"Тип устройства", 768, 1, 1},        {"Сетевой номер", 769, 1, 1},
    {"Номер канала RS-232", 770, 1, 1},   {"Скорость обмена", 771, 1, 1},
    {"Таймаут", 772, 1, 1},               {"Кол-во попыток опроса", 773, 1, 1},
    {"Данные для адаптера", 774, 16, kRawImageField},  {"Битовые флаги пакетов", 790, 5, 1},
    {"Поля в базе данных", 795, 5, 1},    {"КС2", 768, 1, 1},
    {"Технол. пароль", 688, 7, 1},        {"Время перевода часов", 695, 1, 0},
    {"Величина корр. часов", 701, 2, 0},  {"Тип базы", 256, 1, 1},
    {"Используемая память", 257, 1, 1},   {"Начальный адрес", 258, 3, 1},
    {"Формат даты/времени", 261, 1, 1},   {"Длина записи", 262, 2, 1},
    {"Макс. кол-во записей", 264, 2, 1},  {"Адрес буфера базы", 266, 2, 1},
    {"Кол-во опросов", 268, 1, 1},        {"Код базового периода", 269, 1, 1},
    {"Кол-во адаптеров", 270, 1, 1},      {"Бит. поле адаптеров", 271, 1, 1},
    {"КС блока", 303, 1, 1},              {"KC3", 687, 1, 1},
    {"WatchDog", 672, 2, 1},              {"Daily restart", 674, 1, 1},
    {"Уровень на выходе Tech", 654, 1, 1},
};
static_assert(std::size(RCImageFieldTable) == 41);

class TZem73002RCEprom : public TZem73002Eprom {
 public:
  TZem73002RCEprom();
  static std::unique_ptr<TZem73002RCEprom> Create() { return std::make_unique<TZem73002RCEprom>(); }

  // From another RC image also every RC field; from a 7300.2 image only the
  // inherited fields and adapters.
  void Assign(const TCustomEprom& source) override;
  int32_t ImageSize() const override { return kRCImageSize; }
  uint16_t MaxTextLength() const override { return 256; }
  // The descriptor of CurrentBase; std::out_of_range outside 0-7.
  const TArchiveBaseDesc& CurrentBaseDesc() const;
  // Of the base CurrentBase; std::out_of_range when CurrentBase is not 0-7
  // or the archive size does not fit 32 bits.
  int32_t RecordLength() const override;
  int32_t ArchiveSize() const override;

  bool ProgrammPresent() const { return Programm.ProgMode == 1 || Programm.ProgMode == 2; }
  bool SenderEnabled() const { return Sender.Enabled > 0; }
  bool HasRoutes() const { return Routes && Routes->RouteCount() > 0; }
  // The first byte after the adapter list and its check byte (768 without
  // adapters).
  int AdapterListEnd() const;
  // One past the last byte of the adapter list, routes and modem start-up
  // sections as the encoder places them.
  int SectionsEnd() const;

  static int32_t UpperAddressToKB(int32_t x) { return (x + 1) * 256 / 1024; }
  static int32_t KBToUpperAddress(int32_t kb) { return kb == 0 ? 0 : kb * 1024 / 256 - 1; }

  int32_t CurrentBase = 0;
  std::array<TArchiveBaseDesc, 8> Bases{};
  int32_t RAMSize = 128;     // KB
  int32_t EPROMSize = 18;    // KB
  int32_t FlashSize = 1024;  // KB
  TProgrammDesc Programm;
  int32_t RCDealerCode = 2;
  int32_t RCDealerFlag = 0;
  int32_t RCDealerFormat = 0;
  int32_t ModemParam705 = 0;
  int32_t ModemParam706 = 0;
  int32_t ModemTime707 = 0;  // ms
  int32_t ModemTime708 = 0;  // ms
  int32_t ModemMode = 0;
  bool ModemOption10 = false;
  bool ModemInitPresent = false;
  bool ModemOption02 = false;
  int32_t ModemParam714 = 0;
  int32_t WatchDog = 0;
  bool DailyRestart = false;
  int32_t Field10Time = 0;
  int32_t Field10Code = 0;
  bool TechOutput = false;
  TZemSender Sender;
  std::unique_ptr<TZemRoutes> Routes;
  std::unique_ptr<TModemInitialization> ModemStartup;
  // Bases whose block failed its check when the image was decoded: writing
  // the image back would renumber the bases after them.
  std::array<bool, 8> BaseFailed{};
};

class TZem73002RC : public TZem73002 {
 public:
  TZem73002RC();

  TZem73002RCEprom* Eprom() const { return static_cast<TZem73002RCEprom*>(GetEprom()); }
  int32_t WorkMode() const { return FWorkMode; }

  // The work mode: true when the controller answered status 0 and exactly one mode
  // byte; the mode then goes to WorkMode and AMode.
  bool ReadWorkMode(int32_t& AMode);

  bool Prepare(TCustomDevice* ADevice, uint8_t AAttempt) override;
  bool SkipLogin() override;
  void ReadSelfTest(TSelfTestFlags& AFlags) override;
  uint8_t MaxAdapters() const override { return 19; }

  // Memory kinds 0 RAM, 1 Flash, 2 EPROM; a read of another kind throws
  // std::out_of_range, a write of another kind sends nothing.
  void ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) override;
  // A memory kind above 2 sends nothing and ends with rcBadParameters.
  void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) override;

  // The configuration image.
  void ReadConfiguration() override;
  void WriteConfiguration() override;
  // Decodes into a copy of the image object, which replaces it only when the
  // decoding did not stop; a failure (among them more adapters than
  // MaxAdapters) leaves the image object as it was.
  void DecodeImage(const std::string& AImage) override;
  // An empty AImage and a result other than 0 when the image object cannot
  // be written as it stands (more adapters than MaxAdapters, a poll time of
  // more than 99 hours, sections that overlap or leave the image, a section
  // that does not fit its format, a base that would be renumbered).
  void EncodeImage(std::string& AImage) override;
  void ReadProgramm();

  // The archive bases: all work on the image object's CurrentBase.
  int FindRecord(TDateTime ADate) override;
  int ReadCurrentRecordNumber() override;
  int ReadMaxRecords() override;
  std::unique_ptr<TZemRecord> ReadRecord(int ANumber) override;
  std::unique_ptr<TZemRecord> DecodeRecord(const std::string& AData) override;
  int CountBaseAdapters() const;
  void ReadBaseInfo(int AIndex, TArchiveInfo& AInfo);
  void GetArchiveInfo(int AIndex, TArchiveInfo& AInfo) override;
  bool SetClockAligned(TDateTime ATime, TDateTime ADelay) override;

 protected:
  // The image is as long as its sections: a file is decoded as it stands.
  bool FixedSizeImage() const override { return false; }
  std::span<const TAdapterTypeRow> AdapterTypes() const override { return AdapterTypeTable(); }
  std::span<const TImageFieldRow> ImageFields() const override { return RCImageFieldTable; }

 private:
  // Decoding steps; DecodeInto answers false when the decoding stops.
  bool DecodeInto(std::string_view AImage, TZem73002RCEprom& AEprom);
  void DecodeRoutesSection(std::string_view AImage, TZem73002RCEprom& AEprom);
  // 1 decoded, 0 not there or a wrong check byte, -1 a section that does not
  // parse (the decoding stops).
  int DecodeModemInitSection(std::string_view AImage, TZem73002RCEprom& AEprom);
  void DecodeAdapterEntry(std::string_view AImage, TZem73002RCEprom& AEprom, int AIndex);
  // Encoding steps; ImageRefusal gives the reason the image object cannot be
  // written, empty when it can.
  std::string ImageRefusal(std::string& AText);
  int ImageEnd() const;
  void EncodeAdapterEntry(std::string& AText, int AIndex);
  bool ReadProgrammText(const TProgrammDesc& AProgramm, std::string& AText);

  int32_t FWorkMode = 0;
};

}  // namespace zem
