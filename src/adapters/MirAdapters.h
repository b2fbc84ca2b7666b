#pragma once

// МИР С-03 electricity meter, polled either for its energy registers or for
// its power-network values. The meter password lives in settings bytes 1-8.

#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TMirC03Base : public TAdapterClass<TMirC03Base, TZem73002SeriesAdapter> {
 public:
  static constexpr std::string_view kDefaultPassword = "8152649370815264";

  explicit TMirC03Base(TCustomEprom* AOwner);
  // The password as 16 hex digits (the codes of its 8 characters) at
  // settings bytes 1-8: a shorter text is padded on the left with "0", a
  // longer one gives its first 16 digits. Text that is not hex digits is
  // refused and changes nothing; answers whether it was stored.
  bool SetPassword(std::string_view AHexText);
};

class TMirC03_1 : public TAdapterClass<TMirC03_1, TMirC03Base> {
 public:
  explicit TMirC03_1(TCustomEprom* AOwner);
  // The four registers of a tariff in one request, the totals in another.
  std::string RequestGroups() const override;
};

class TMirC03_2 : public TAdapterClass<TMirC03_2, TMirC03Base> {
 public:
  explicit TMirC03_2(TCustomEprom* AOwner);
  // All network values come in one request.
  std::string RequestGroups() const override;
};

}  // namespace zem
