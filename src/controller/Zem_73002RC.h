#pragma once

// The 7300.2RC controller: memory access to RAM, Flash and EPROM with a count
// echo, the work-mode query, the two-byte self-test and its own login levels;
// and the data model of its 18,432-byte configuration image.

#include <array>
#include <memory>
#include <string>

#include "controller/Zem_73002.h"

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

// Memory kinds and their names.
inline constexpr const char* kRCMemoryNames[] = {"RAM", "Flash", "EPROM"};

class TZem73002RCEprom : public TZem73002Eprom {
 public:
  TZem73002RCEprom();
  static std::unique_ptr<TZem73002RCEprom> Create() { return std::make_unique<TZem73002RCEprom>(); }

  // From another RC image also every RC field; from a 7300.2 image only the
  // inherited fields and adapters.
  void Assign(const TCustomEprom& source) override;
  int32_t ImageSize() const override { return 18432; }
  uint16_t MaxTextLength() const override { return 256; }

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
};

class TZem73002RC : public TZem73002 {
 public:
  TZem73002RC();

  TZem73002RCEprom* Eprom() const { return static_cast<TZem73002RCEprom*>(GetEprom()); }
  int32_t WorkMode() const { return FWorkMode; }

  // "2B": true when the controller answered status 0 and exactly one mode
  // byte; the mode then goes to WorkMode and AMode.
  bool ReadWorkMode(int32_t& AMode);

  bool Prepare(TCustomDevice* ADevice, uint8_t AAttempt) override;
  bool SkipLogin() override;
  void ReadSelfTest(TSelfTestFlags& AFlags) override;
  uint8_t MaxAdapters() const override { return 19; }

  // Memory kinds 0 RAM, 1 Flash, 2 EPROM; a read of another kind throws
  // std::out_of_range, a write of another kind sends nothing.
  void ReadBlock(uint32_t AAddress, uint8_t ACount, uint8_t AMemType, std::string& AData) override;
  void WriteBlock(uint32_t AAddress, const std::string& AData, uint8_t ACount, uint8_t AMemType) override;

 protected:
  std::span<const TAdapterTypeRow> AdapterTypes() const override { return AdapterTypeTable(); }

 private:
  int32_t FWorkMode = 0;
};

}  // namespace zem
