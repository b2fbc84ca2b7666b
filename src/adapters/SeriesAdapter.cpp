/*
 * Implements the series base: it decodes poll replies and archive records into value blocks, keeps
 * the settings block as hex text, and turns chosen parameters into request masks. Derived classes
 * provide the row table and RequestGroups, which MakeRequestMask, PollTimeEstimate and
 * StoreRequestMask all read per parameter index. Reads and writes of settings bytes pass through
 * SettingsByte and SetSettingsByte. Both check the 21-byte limit and the text's real length, so a
 * short SettingsText is never indexed past its end.
 */
#include "adapters/SeriesAdapter.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <limits>

#include "core/HexText.h"
#include "core/Zem32.h"

namespace zem {

namespace {

// The highest set bit of a non-zero value.
int HighestBit(uint64_t v) { return 63 - __builtin_clzll(v); }

// A parameter's field lies wholly within the settings block.
bool InSettings(const TAdapterParameter& p) {
  // The subtraction runs only after Offset < 21 holds, so it cannot go below zero, and no
  // offset-plus-size sum is formed. Offset 16 with size 4 fits (4 ≤ 5); offset 19 with size 3 does
  // not (3 > 2).
  return p.Offset < kSettingsBytes && p.Size <= kSettingsBytes - p.Offset;
}

}  // namespace

TZem73002SeriesAdapter::TZem73002SeriesAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // The base has no rows; every loop below bounds itself by ParameterCount, so an adapter without
  // a table decodes empty blocks.
  ParameterCount = 0;
}

void TZem73002SeriesAdapter::Assign(const TCustomAdapter& source) {
  if (&source == this) return;
  TParametersAdapter::Assign(source);
  const auto* s = dynamic_cast<const TZem73002SeriesAdapter*>(&source);
  if (!s) return;
  // Assign is how these fields reach a copy; a series field not listed here is lost when an
  // adapter is copied this way.
  PollTimeout = s->PollTimeout;
  PollAttempts = s->PollAttempts;
  Address = s->Address;
  SettingsText = s->SettingsText;
  SpeedCode = s->SpeedCode;
  SpeedFlag = s->SpeedFlag;
  ChannelGroup = s->ChannelGroup;
  FrameFormat = s->FrameFormat;
  LineFormat = s->LineFormat;
  RouteIndex = s->RouteIndex;
  SubChannel = s->SubChannel;
}

std::unique_ptr<TZemDataBlock> TZem73002SeriesAdapter::DecodeReply(const std::string& data, TResultCode& AResult) {
  if (AResult.Code != rcOK.Code) return nullptr;
  // The status is the last whole byte; a reply without one is no answer.
  const size_t bytes = data.size() / 2;
  int status = -1;
  // Data is hex text with two digits per byte, so an odd trailing digit is ignored. "0A1B00" holds
  // 3 bytes, and its status pair starts at character 4; empty data leaves status -1 and counts as
  // no answer.
  if (bytes > 0) status = HexPairValue(data, 2 * bytes - 2);
  if (status != 0) {
    AResult = rcCtlNoAdapterAnswer;
    return nullptr;
  }
  auto block = std::make_unique<TZemDataBlock>();
  block->Status = 0;
  const int32_t count = std::clamp<int32_t>(ParameterCount, 0, kMaxAdapterParameters);
  block->SetValueCount(static_cast<uint16_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const auto index = static_cast<uint8_t>(i);
    // Offsets beyond the reach of a reply read as the marker, never wrap.
    const uint32_t offset = Parameters[i].Offset;
    // An offset above 65535 gives the marker instead of being cut to 16 bits. Offset 65536, for
    // example, would otherwise read from position 0.
    const Variant v = offset <= std::numeric_limits<uint16_t>::max()
                          ? GetValue(data, index, static_cast<uint16_t>(offset))
                          : Variant(static_cast<double>(kValueMarker));
    SetValue(index, v, block->Values[static_cast<size_t>(i)]);
  }
  return block;
}

std::unique_ptr<TZemDataBlock> TZem73002SeriesAdapter::DecodeRecordData(const std::string& data, TResultCode&) {
  auto block = std::make_unique<TZemDataBlock>();
  const int32_t count = std::clamp<int32_t>(ParameterCount, 0, kMaxAdapterParameters);
  block->SetValueCount(static_cast<uint16_t>(count));
  // Selected parameters lie back to back. With sizes 3, 4 and 4 and the second one not chosen, the
  // first is read at 0 and the third at 3.
  uint32_t position = 0;  // at most 100 x 255 bytes
  for (int32_t i = 0; i < count; ++i) {
    const auto index = static_cast<uint8_t>(i);
    TDataValue& dv = block->Values[static_cast<size_t>(i)];
    // An unchosen parameter gets an empty value and does not move the position.
    if (!Parameters[i].Selected) {
      SetValue(index, Variant(), dv);
      continue;
    }
    const Variant v = position <= std::numeric_limits<uint16_t>::max()
                          ? GetValue(data, index, static_cast<uint16_t>(position))
                          : Variant(static_cast<double>(kValueMarker));
    SetValue(index, v, dv);
    position += Parameters[i].Size;
  }
  return block;
}

Extended TZem73002SeriesAdapter::GetSetting(int AIndex) const {
  // An index outside the table answers -1, the same as a parameter that is not a setting.
  if (AIndex < 0 || AIndex >= std::min<int32_t>(ParameterCount, kMaxAdapterParameters)) return -1.0L;
  const TAdapterParameter& p = Parameters[static_cast<size_t>(AIndex)];
  if (p.Size == 0 || p.SettingFlag == 0) return -1.0L;
  if (!InSettings(p)) return kValueMarker;
  // Only the first 42 digits are read, even if SettingsText has grown longer.
  const std::string_view text = std::string_view(SettingsText).substr(0, kSettingsTextLength);
  return ReadValueAt(text, static_cast<uint16_t>(p.Offset), p.Format, p.Size);
}

void TZem73002SeriesAdapter::SetSetting(int AIndex, Extended AValue) {
  if (AIndex < 0 || AIndex >= std::min<int32_t>(ParameterCount, kMaxAdapterParameters)) return;
  const TAdapterParameter& p = Parameters[static_cast<size_t>(AIndex)];
  if (p.Size == 0 || p.SettingFlag == 0 || !InSettings(p)) return;
  // WriteValueAt itself keeps to the text, however long it has become.
  WriteValueAt(SettingsText, static_cast<uint16_t>(p.Offset), p.Format, p.Size, AValue);
}

void TZem73002SeriesAdapter::SetAddress(int32_t AAddress) {
  // Only the low 8 bits are kept; 300 becomes 44.
  Address = static_cast<uint8_t>(AAddress);
  UpdateCaption();
}

std::string TZem73002SeriesAdapter::BuildRequestMask(uint64_t ASelection) const { return MakeRequestMask(ASelection); }

uint32_t TZem73002SeriesAdapter::PollTimeEstimate(uint64_t ASelection) const {
  const std::string groups = RequestGroups();
  std::bitset<256> seen;
  for (size_t i = 0; i < 64 && i < groups.size(); ++i) {
    if ((ASelection >> i) & 1) seen.set(static_cast<uint8_t>(groups[i]));
  }
  // Each distinct group among the first 64 chosen parameters counts once. Three groups with a
  // time-out of 20 and 4 attempts give 3 × 20 × 4 × 50 + 200 = 12200 ms. A result too large for 32
  // bits is clamped to the largest 32-bit value.
  const uint64_t ms =
      static_cast<uint64_t>(seen.count()) * static_cast<uint64_t>(PollTimeout) * PollAttempts * 50 + 200;
  return ms > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(ms);
}

void TZem73002SeriesAdapter::UpdateCaption() {
  static constexpr std::string_view kNumberSign = "№";
  std::string& name = Attributes.Name;
  const int32_t address = GetAddress();
  const size_t at = name.find(kNumberSign);
  // A fresh "Эл. сч. СЭТ3" with address 5 becomes "Эл. сч. СЭТ3 №5". A later call finds the sign,
  // cuts everything after it and appends the new number.
  if (at == std::string::npos) {
    name += " " + std::string(kNumberSign) + std::to_string(address);
  } else {
    // A caption that already holds the sign shows the number unsigned.
    name.erase(at + kNumberSign.size());
    name += std::to_string(static_cast<uint32_t>(address));
  }
}

void TZem73002SeriesAdapter::SetRequestGroupBit(std::string& AMask, uint8_t AGroup) {
  // Group 19 lies in byte 2, hex characters 4-5, bit 3.
  const size_t at = 2 * (AGroup / 8);
  const int byte = HexPairValue(AMask, at);
  if (byte < 0) return;
  AMask.replace(at, 2, HexByte(static_cast<unsigned>(byte) | (1u << (AGroup % 8))));
}

std::string TZem73002SeriesAdapter::MakeRequestMask(uint64_t ASelection) const {
  uint64_t mask = 0;
  if (ASelection != 0) {
    const std::string groups = RequestGroups();
    if (!groups.empty()) {
      // HighestBit needs a non-zero value, which the check above ensures. Selection bits beyond
      // the last group entry are ignored.
      const size_t last = std::min<size_t>(static_cast<size_t>(HighestBit(ASelection)), groups.size() - 1);
      for (size_t i = 0; i <= last; ++i) {
        if (!((ASelection >> i) & 1)) continue;
        const auto g = static_cast<uint8_t>(groups[i]);
        if (g < 64) mask |= uint64_t{1} << g;  // larger groups have no bit
      }
    }
  }
  std::string out;
  // Low byte first: groups 1 and 3 give 0x0A and the text "0A00000000". Groups 40-63 set bits
  // above these five bytes and do not appear.
  for (int b = 0; b < 5; ++b) {
    const auto byte = static_cast<uint8_t>(mask >> (8 * b));
    AppendHexByte(out, byte);
  }
  return out;
}

void TZem73002SeriesAdapter::StoreRequestMask() {
  uint64_t selection = 0;
  const int32_t count = std::min<int32_t>(ParameterCount, 64);
  for (int32_t i = 0; i < count; ++i) {
    if (Parameters[i].Selected) selection |= uint64_t{1} << i;
  }
  const std::string mask = BuildRequestMask(selection);
  // Read before writing, since byte 20 is both the mask byte for groups 32-39 and the holder of
  // the flag in bit 7. A five-byte write can clear the flag, and the line at the end sets it
  // again.
  const bool flag = GetSettingsFlag();
  bool wide = false;
  for (char g : RequestGroups()) wide = wide || static_cast<uint8_t>(g) >= 24;
  // An override may answer fewer digits; only whole bytes are written.
  const size_t digits = std::min<size_t>(wide ? 10 : 6, mask.size()) & ~size_t{1};
  // Three bytes unless any group of the table, chosen or not, is 24 or above; then five bytes. An
  // odd digit count is rounded down.
  for (size_t i = 0; i < digits; i += 2) {
    const int v = HexPairValue(mask, i);
    if (v < 0) break;
    SetSettingsByte(kRequestMaskByte + i / 2, static_cast<uint8_t>(v));
  }
  if (flag) SetSettingsFlag(true);
}

void TZem73002SeriesAdapter::SetSettingsFlag(bool AValue) {
  // Bit 7 of byte 20 is also request group 39's bit in the mask.
  const uint8_t b = SettingsByte(20);
  SetSettingsByte(20, AValue ? static_cast<uint8_t>(b | 0x80) : static_cast<uint8_t>(b & 0x7F));
}

bool TZem73002SeriesAdapter::GetSettingsFlag() const { return (SettingsByte(20) & 0x80) != 0; }

uint8_t TZem73002SeriesAdapter::SettingsByte(size_t AIndex) const {
  // A non-hex digit counts as 0.
  if (AIndex >= kSettingsBytes || 2 * AIndex + 1 >= SettingsText.size()) return 0;
  const int hi = HexDigitValue(SettingsText[2 * AIndex]), lo = HexDigitValue(SettingsText[2 * AIndex + 1]);
  return static_cast<uint8_t>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
}

void TZem73002SeriesAdapter::SetSettingsByte(size_t AIndex, uint8_t AValue) {
  if (AIndex >= kSettingsBytes || 2 * AIndex + 1 >= SettingsText.size()) return;
  SettingsText[2 * AIndex] = kHexUpperDigits[AValue >> 4];
  SettingsText[2 * AIndex + 1] = kHexUpperDigits[AValue & 0x0F];
}

bool TZem73002SeriesAdapter::WriteSettingsBytes(size_t AFirst, std::string_view ABytes) {
  bool all = true;
  for (size_t i = 0; i < ABytes.size(); ++i) {
    // Stops at the first byte that does not fit, after the earlier ones are written. Five bytes
    // from byte 18 write bytes 18-20 and answer false.
    if (AFirst + i >= kSettingsBytes || 2 * (AFirst + i) + 1 >= SettingsText.size()) {
      all = false;
      break;
    }
    SetSettingsByte(AFirst + i, static_cast<uint8_t>(ABytes[i]));
  }
  return all;
}

}  // namespace zem
