#pragma once

// Devices on an RC controller's channels that are neither meters nor the
// family's own modules (a control unit, a switch, an integrated I/O device,
// a GPS receiver, an analogue input unit), and two pseudo-devices that
// stand for the controller's own GSM modem and the radio modem's timer.

#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

// A control unit with temperature inputs; it sits on channel 6.
class TKSUB : public TAdapterClass<TKSUB, TZem73002SeriesAdapter> {
 public:
  explicit TKSUB(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TNK33 : public TAdapterClass<TNK33, TZem73002SeriesAdapter> {
 public:
  explicit TNK33(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings bytes 4-5, least significant first.
  void SetWord4(int32_t AValue);
};

class TIUVV : public TAdapterClass<TIUVV, TZem73002SeriesAdapter> {
 public:
  // The value of settings bytes 1-3 differs between the two programs.
  static constexpr int32_t kDefaultField1 = kConfiguratorBuild ? 6144 : 8192;

  explicit TIUVV(TCustomEprom* AOwner);
  std::string RequestGroups() const override;

  // Settings byte 12: 0 for true, 1 for false.
  void SetInvertFlag(bool AValue);
  // The numbers below are unsigned, least significant byte first; a value
  // too wide for its bytes keeps its leading digits, -1 gives 0xFF bytes.
  // Settings bytes 4-5.
  void SetWord4(int32_t AValue);
  // Settings bytes 1-3.
  void SetField1(int32_t AValue);
  // One byte each.
  void SetByte0(int32_t AValue);
  void SetOutputBytes(int32_t AOutput1, int32_t AOutput2);  // bytes 6, 7
  void SetInputBytes(int32_t AInput1, int32_t AInput2, int32_t AInput3, int32_t AInput4);  // bytes 8-11
};

class TGPS_NMEA : public TAdapterClass<TGPS_NMEA, TZem73002SeriesAdapter> {
 public:
  explicit TGPS_NMEA(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // Settings byte 0; a value above 255 keeps its leading hex digits.
  void SetByte0(int32_t AValue);
};

class TI7017 : public TAdapterClass<TI7017, TZem73002SeriesAdapter> {
 public:
  explicit TI7017(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// The controller's own GSM modem: signal level, bit-error rate and the
// account balance that a USSD request fetches.
class TGSMModem : public TAdapterClass<TGSMModem, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultRequest = "*100#";
  static constexpr int32_t kDefaultTime = 10000;
  static constexpr size_t kRequestByte = 3;
  static constexpr size_t kRequestCharacters = 12;

  explicit TGSMModem(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The USSD request: its first 12 characters in Windows-1251 and a zero
  // byte, from settings byte 3 on (at most bytes 3 to 15); the bytes after
  // the zero stay.
  void SetRequestText(std::string_view AText);
  // ATime div 50 into settings bytes 1-2, least significant first; a
  // quotient above 65535 keeps its leading hex digits.
  void SetTime(int32_t ATime);
};

// The radio modem's timer keeps its address in settings bytes 0-1.
class TRMATimer : public TAdapterClass<TRMATimer, TZem73002SeriesAdapter> {
 public:
  explicit TRMATimer(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Settings bytes 0-1, least significant first, then UpdateCaption;
  // Address stays. An address above 65535 keeps its leading hex digits.
  void SetAddress(int32_t AAddress) override;
};

}  // namespace zem
