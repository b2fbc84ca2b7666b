#pragma once

// The series adapter: the base of every meter and module adapter that a
// controller of the 7300 series polls, in both controller generations. On
// top of the parameter table it holds what the controller needs to reach and
// poll the device (line settings, address, answer time-out, attempts) and a
// 21-byte settings block that the controller hands to its driver for that
// device type (passwords, modes and, in bytes 16 to 20, the request mask).
//
// A device type is a constant row table plus a small derived class:
//
//   constexpr TParameterRow kFooRows[] = {
//       {"Дата", "Dt", 3, 0, 0, 3, 0, false, 0, 0, 0, 7, 1, 0},
//       {"Активная энергия", "A+", 1, 0, 3, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
//   };
//   constexpr uint8_t kFooGroups[] = {0, 1};
//
//   class TFooAdapter : public TAdapterClass<TFooAdapter, TZem73002SeriesAdapter> {
//    public:
//     explicit TFooAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
//       Attributes.Name = "Эл. сч. Foo";
//       SetParameters(kFooRows);
//       SpeedCode = 5;
//       PollTimeout = 20;
//     }
//     std::string RequestGroups() const override { return GroupsOf(kFooGroups); }
//   };
//
// and a row {code, &AdapterFactory<TFooAdapter>} in the type table
// (adapters/AdapterTypes.h). TAdapterClass gives the class its factory
// `Create(owner)` and the clone hook that images use to copy adapters; a
// class with fields of its own also overrides Assign.
//
// Every operation keeps to the 42 characters of the settings text and to the
// data it is given, whatever the offsets and group numbers in a row table.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/Adapters.h"
#include "core/Devices32.h"
#include "platform/BuildConfig.h"

namespace zem {

// Bytes and hex digits of the settings block.
inline constexpr size_t kSettingsBytes = 21;
inline constexpr size_t kSettingsTextLength = 2 * kSettingsBytes;
// Settings bytes 16 to 20 hold the request mask (groups 0 to 39).
inline constexpr size_t kRequestMaskByte = 16;

class TZem73002SeriesAdapter : public TAdapterClass<TZem73002SeriesAdapter, TParametersAdapter> {
 public:
  // The configurator's build keeps the time-out in a 32-bit field.
  using TPollTimeout = std::conditional_t<kConfiguratorBuild, int32_t, uint8_t>;

  explicit TZem73002SeriesAdapter(TCustomEprom* AOwner);

  // The parameters adapter's copy, then every series field of a series source.
  void Assign(const TCustomAdapter& source) override;

  // A poll reply: the device's values at their parameters' offsets, then
  // one status byte. Nothing is decoded when AResult already holds an
  // error; a status other than 0 (or no status byte at all) gives
  // rcCtlNoAdapterAnswer and no block.
  std::unique_ptr<TZemDataBlock> DecodeReply(const std::string& data, TResultCode& AResult) override;
  // The adapter's part of an archive record: the selected parameters packed
  // back to back in table order; the others get empty values.
  std::unique_ptr<TZemDataBlock> DecodeRecordData(const std::string& data, TResultCode& AResult) override;

  // One character per parameter, its code the parameter's request group.
  virtual std::string RequestGroups() const { return {}; }
  // The value of a setting parameter in the settings block; -1 for a
  // parameter without size or setting flag, kValueMarker for one that does
  // not lie within the 21 bytes.
  virtual Extended GetSetting(int AIndex) const;
  // Writes a setting parameter into the settings block; a parameter that is
  // not a setting, or does not lie within the 21 bytes, writes nothing.
  virtual void SetSetting(int AIndex, Extended AValue);
  virtual int32_t GetAddress() const { return Address; }
  // Address := AAddress (cut to 8 bits), then UpdateCaption.
  virtual void SetAddress(int32_t AAddress);
  // The request mask for a choice of parameters; MakeRequestMask here.
  virtual std::string BuildRequestMask(uint64_t ASelection) const;
  // Milliseconds the controller may need to poll the chosen parameters.
  virtual uint32_t PollTimeEstimate(uint64_t ASelection) const;
  virtual bool IsArchive() const { return false; }

  // Name with the address: the text up to the first "№" followed by the
  // address as an unsigned 32-bit number, or Name + " №" + the address
  // (signed) when it holds no "№".
  void UpdateCaption();
  // 10 upper-case hex digits: bit g set for the request group g of every
  // chosen parameter (bit i of ASelection = parameter i); groups 40 and
  // above do not appear.
  std::string MakeRequestMask(uint64_t ASelection) const;
  // Sets request group AGroup's bit in a mask of that form (bit g % 8 of the
  // hex pair of byte g / 8); a group beyond the mask's bytes, or a pair that
  // is not hex, leaves the mask as it is.
  static void SetRequestGroupBit(std::string& AMask, uint8_t AGroup);
  // Writes the request mask of the parameters kept in the archive record
  // into settings bytes 16-18 (16-20 when a group of 24 or above exists),
  // keeping the settings flag when it was set.
  void StoreRequestMask();
  // Bit 7 of settings byte 20.
  void SetSettingsFlag(bool AValue);
  bool GetSettingsFlag() const;

  // Settings bytes for the device classes' own setters. A byte outside the
  // block reads as 0 and is not written.
  uint8_t SettingsByte(size_t AIndex) const;
  void SetSettingsByte(size_t AIndex, uint8_t AValue);
  // Writes raw bytes from settings byte AFirst on; only what fits in the
  // block is written. Answers whether all of it fitted.
  bool WriteSettingsBytes(size_t AFirst, std::string_view ABytes);
  // A RequestGroups string from a constant group table.
  static std::string GroupsOf(std::span<const uint8_t> AGroups) {
    return std::string(AGroups.begin(), AGroups.end());
  }
  // A RequestGroups string of devices that answer all ACount values to one
  // request.
  static std::string OneGroup(size_t ACount) { return std::string(ACount, '\0'); }

  TPollTimeout PollTimeout = 0;  // answer time-out, in steps of 50 ms
  uint8_t PollAttempts = kConfiguratorBuild ? 3 : 4;
  uint8_t Address = 1;           // network address
  int32_t ChannelGroup = 0;      // bits of the channel byte above the channel
  int32_t FrameFormat = 0;       // character frame code (0 8N1, 1 8O1, 2 8E1)
  int32_t LineFormat = 2;        // line-format code (RC image)
  uint8_t SpeedCode = 0;         // line speed code
  uint8_t SpeedFlag = 0;         // one-bit flag kept with the speed or attempts byte
  int32_t RouteIndex = -1;       // RC image: route to the device; -1 = directly
  int32_t SubChannel = 0;        // RC image: second channel selector
  // The 21 settings bytes as 42 upper-case hex digits, byte n at
  // characters 2n and 2n+1.
  std::string SettingsText = std::string(kSettingsTextLength, '0');
};

// An adapter class as the type tables and images hold it.
template <class T>
std::unique_ptr<TCustomAdapter> AdapterFactory(TCustomEprom* AOwner) {
  return T::Create(AOwner);
}

}  // namespace zem
