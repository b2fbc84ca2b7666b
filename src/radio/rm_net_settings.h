#pragma once

// A radio module's configuration: one flexible EEPROM tree whose root holds a
// section per group of settings, and typed views over those sections, so that
// callers read and edit settings without knowing item ids or types.
//
// Section map (root sub-section ids):
//   0  user text (item 10)                     IRM_UserSettings
//   1  UART byte, network address, serial no.  IRM_UartSettings
//   2  radio physical layer (items 2, 3)       IRM_CC1100PHYSettings
//   2  modem: restarts per day (item 1)        IModemSettings
//   3  RMNET                                   IRM_RMNETSettings
//   4  RMUART                                  IRM_RMUARTSettings
//   5  PTP string                              IRM_PTPSettings
//   6  GPRS string                             IRM_GPRSSettings
//   7 + i  GPRS start-up variant i             IRM_GPRSVariant
//   7, 8   the two default start-up scripts    IRM_GPRS1Settings, IRM_GPRS2Settings
//
// A getter never writes a default into the tree, but asking the configuration
// for a view creates the view's (empty) section, so the next image holds it.
// Texts are the module's bytes (Windows-1251); callers convert them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "radio/tz_FlexEEPROM.h"

namespace zem {

class IRM_UartSettings {
 public:
  virtual ~IRM_UartSettings() = default;
  virtual uint8_t GetBaudIndex() = 0;     // UART byte bits 0-3
  virtual uint8_t GetFormat() = 0;        // bits 4-5
  virtual uint8_t GetUartByte() = 0;      // item 1, default 4 (19200, "8N1")
  virtual uint8_t GetNetAddress() = 0;    // item 2, default 1
  virtual uint16_t GetSerialNumber() = 0; // item 3, default 0
  virtual void SetBaudIndex(uint8_t value) = 0;  // low 4 bits into bits 0-3
  virtual void SetFormat(uint8_t value) = 0;     // low 2 bits into bits 4-5
  virtual void SetUartByte(uint8_t value) = 0;
  virtual void SetNetAddress(uint8_t value) = 0;
  virtual void SetSerialNumber(uint16_t value) = 0;
};

// Display names of the UART byte's baud indexes 0-15 and formats 0-3.
extern const char* const kRMBaudNames[16];
extern const char* const kRMFormatNames[4];

class IRM_CC1100PHYSettings {
 public:
  virtual ~IRM_CC1100PHYSettings() = default;
  virtual void Reserved() = 0;        // no effect
  virtual uint8_t GetByte2() = 0;     // item 2, default 0
  virtual uint8_t GetByte3() = 0;     // item 3, default 7
  virtual void SetByte2(uint8_t value) = 0;
  virtual void SetByte3(uint8_t value) = 0;
};

class IModemSettings {
 public:
  virtual ~IModemSettings() = default;
  virtual uint8_t GetRestartsPerDay() = 0;  // item 1, default 1
  virtual void SetRestartsPerDay(uint8_t value) = 0;
};

class IRM_RMNETSettings {
 public:
  virtual ~IRM_RMNETSettings() = default;
  virtual uint16_t GetWord1() = 0;  // item 1, default 257
  virtual uint8_t GetWord1Low() = 0;
  virtual uint8_t GetWord1High() = 0;
  virtual uint16_t GetWord2() = 0;  // item 2, a word, default 100
  virtual void SetWord1(uint16_t value) = 0;
  virtual void SetWord1Low(uint8_t value) = 0;   // keeps the high byte
  virtual void SetWord1High(uint8_t value) = 0;  // keeps the low byte
  virtual void SetWord2(uint16_t value) = 0;     // stored as a word
};

class IRM_RMUARTSettings {
 public:
  virtual ~IRM_RMUARTSettings() = default;
  virtual uint8_t GetByte1() = 0;   // item 1, default 10
  virtual uint16_t GetWord2() = 0;  // item 2, default 300
  virtual void SetByte1(uint8_t value) = 0;
  virtual void SetWord2(uint16_t value) = 0;
};

// The PTP string (item 1): byte 0 bit 2 flag; bytes 1-2 word 1; bytes 3-4
// word 2; byte 5; byte 6 = L; the tail is byte 6 to the end and is valid only
// when the string is exactly L + 9 bytes. Getters read bytes that are absent
// as 0; setters pad a short string with zero bytes up to what they write.
class IRM_PTPSettings {
 public:
  virtual ~IRM_PTPSettings() = default;
  virtual std::string GetTail() = 0;
  virtual bool GetFlag() = 0;
  virtual uint16_t GetWord1() = 0;
  virtual uint16_t GetWord2() = 0;
  virtual uint8_t GetByte5() = 0;
  virtual void SetWord2(uint16_t value) = 0;
  virtual void SetWord1(uint16_t value) = 0;
  virtual void SetFlag(bool value) = 0;  // byte 0 := 4 or 0
  virtual void SetTail(std::string_view tail) = 0;  // keeps bytes 0-5
  virtual void SetByte5(uint8_t value) = 0;
};
// Default PTP string.
extern const std::string kRMDefaultPTP;

// The GPRS string (item 1), passed whole: byte 0 number of start-up variants,
// bytes 1-2 re-initialisation period (s), byte 3 delay after a received byte
// (s), byte 4 "Игнорировать CD" flag.
class IRM_GPRSSettings {
 public:
  virtual ~IRM_GPRSSettings() = default;
  virtual std::string GetParams() = 0;
  virtual void SetParams(std::string_view params) = 0;
};
extern const std::string kRMDefaultGPRS;

class IRM_UserSettings {
 public:
  virtual ~IRM_UserSettings() = default;
  virtual std::string GetUserText() = 0;  // item 10, default empty
  // An empty text leaves item 10 as an unset parameter.
  virtual void SetUserText(std::string_view text) = 0;
};

// One step of a start-up variant: timings (8 bytes: disconnect, pause-on,
// timeout LE16, pause LE16, repeats, limit), text to send, answer expected.
struct TVariantsFrame {
  std::string Timings;
  std::string Command;
  std::string Answer;
  bool operator==(const TVariantsFrame&) const = default;
};

// Steps k use items 3k+1 .. 3k+3, so a variant holds at most 85 steps.
inline constexpr int kRMMaxVariantSteps = 85;
// Variant i is section i + 7; indexes above this would wrap onto other sections.
inline constexpr int kRMMaxVariantIndex = 248;

class IRM_GPRSVariant {
 public:
  virtual ~IRM_GPRSVariant() = default;
  // Step index as stored in the section (empty strings where absent).
  virtual TVariantsFrame GetFrame(int index) = 0;
  // Keeps a copy of the step for WriteFrames; the section is not changed.
  // False for an index outside 0 .. kRMMaxVariantSteps - 1.
  virtual bool SetFrame(int index, const TVariantsFrame& frame) = 0;
  // Item 0 := number of steps set, then the steps as items 3k+1 .. 3k+3.
  virtual void WriteFrames() = 0;
  virtual uint8_t GetFrameCount() = 0;  // item 0, 0 when absent
  // Number of steps set through this view.
  virtual int Count() const = 0;
};

class IRM_GPRS1Settings {
 public:
  virtual ~IRM_GPRS1Settings() = default;
  virtual bool HasDefaults() = 0;  // always true
  // Writes the first default script (2 steps) into section 7.
  virtual void WriteDefaults(bool value) = 0;
};

class IRM_GPRS2Settings {
 public:
  virtual ~IRM_GPRS2Settings() = default;
  virtual bool HasDefaults() = 0;  // always true
  // Writes the second default script (6 steps) into section 8.
  virtual void WriteDefaults(bool value) = 0;
};

// Deployment values of the second default script.
inline constexpr std::string_view kRMDefaultApn = "internet";
inline constexpr std::string_view kRMDefaultApnUser = "";
inline constexpr std::string_view kRMDefaultApnPassword = "";
inline constexpr std::string_view kRMDefaultServer = "127.0.0.1";

class IRMConfig {
 public:
  virtual ~IRMConfig() = default;
  virtual std::shared_ptr<IFERootSection> GetRoot() = 0;
  virtual std::shared_ptr<IRM_UartSettings> GetUart() = 0;
  // Copies the UART byte and network address (not the serial number).
  virtual void SetUart(const std::shared_ptr<IRM_UartSettings>& source) = 0;
  virtual std::shared_ptr<IRM_UserSettings> GetUser() = 0;
  virtual std::shared_ptr<IRM_RMUARTSettings> GetRMUART() = 0;
  virtual std::shared_ptr<IRM_RMNETSettings> GetRMNET() = 0;
  virtual std::shared_ptr<IRM_CC1100PHYSettings> GetCC1100PHY() = 0;
  virtual std::shared_ptr<IRM_PTPSettings> GetPTP() = 0;
  virtual std::shared_ptr<IRM_GPRSSettings> GetGPRS() = 0;
  virtual std::shared_ptr<IRM_GPRS1Settings> GetGPRS1() = 0;
  virtual std::shared_ptr<IRM_GPRS2Settings> GetGPRS2() = 0;
  virtual std::shared_ptr<IModemSettings> GetModemSettings() = 0;
  virtual void SetUser(const std::shared_ptr<IRM_UserSettings>& source) = 0;
  virtual void SetRMUART(const std::shared_ptr<IRM_RMUARTSettings>& source) = 0;
  virtual void SetRMNET(const std::shared_ptr<IRM_RMNETSettings>& source) = 0;
  virtual void SetCC1100PHY(const std::shared_ptr<IRM_CC1100PHYSettings>& source) = 0;
  // Copies the flag, word 2, word 1 and the tail (not byte 5).
  virtual void SetPTP(const std::shared_ptr<IRM_PTPSettings>& source) = 0;
  virtual void SetGPRS(const std::shared_ptr<IRM_GPRSSettings>& source) = 0;
  // Write the default script into this configuration.
  virtual void SetGPRS1(const std::shared_ptr<IRM_GPRS1Settings>& source) = 0;
  virtual void SetGPRS2(const std::shared_ptr<IRM_GPRS2Settings>& source) = 0;
  virtual void SetModemSettings(const std::shared_ptr<IModemSettings>& source) = 0;
  // The root's image; false (nothing written) when the tree does not fit.
  virtual bool SaveToStream(FEStream* stream) = 0;
  virtual bool SaveToString(std::string& image) = 0;
  // No effect: a configuration is loaded by LoadFERootSection + CreateRMConfig.
  virtual void LoadFromStream(FEStream* stream) = 0;
  virtual void LoadFromString(std::string_view image) = 0;
  // The view of variant index (section index + 7), created on first use;
  // null for an index outside 0 .. kRMMaxVariantIndex.
  virtual std::shared_ptr<IRM_GPRSVariant> GetGPRSVariant(int index) = 0;
  // WriteFrames of every variant view asked for, in index order.
  virtual void WriteVariants() = 0;
};

// A new configuration over the given root.
std::shared_ptr<IRMConfig> CreateRMConfig(std::shared_ptr<IFERootSection> root);

}  // namespace zem
