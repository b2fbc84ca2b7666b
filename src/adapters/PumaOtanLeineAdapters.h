#pragma once

// Пума-103, Отан and Лейне Электро-01М electricity meters.

#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TPuma103 : public TAdapterClass<TPuma103, TZem73002SeriesAdapter> {
 public:
  explicit TPuma103(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

// Settings block: byte 0 a mode byte, bytes 1-6 the meter password (the
// codes of 6 characters), byte 7 a flag byte whose bit 0 is always clear.
class TOtan : public TAdapterClass<TOtan, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultPassword = "482059";

  explicit TOtan(TCustomEprom* AOwner);
  // 32 groups for 36 rows: the device's request plan has none for the last
  // current and the three power factors, so choosing them polls nothing.
  std::string RequestGroups() const override;
  // Settings byte 0, unsigned.
  void SetByte0(int32_t AValue);
  // The password's Windows-1251 codes at settings bytes 1-6: a shorter text
  // is followed by zero bytes, a longer one gives its first 6 characters.
  void SetPassword(std::string_view APassword);
  // Settings byte 7 with bit 0 cleared.
  void SetByte7(int32_t AValue);
};

class TLeineEl : public TAdapterClass<TLeineEl, TZem73002SeriesAdapter> {
 public:
  explicit TLeineEl(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  // The meter address: settings bytes 0-2, unsigned, least significant
  // first (0 to 16777215). The Address byte is not used.
  int32_t GetAddress() const override;
  void SetAddress(int32_t AAddress) override;
};

}  // namespace zem
