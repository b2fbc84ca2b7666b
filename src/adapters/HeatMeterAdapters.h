#pragma once

// Heat meters as the 7300.2 controller polls them: the Multical-III line in
// its three record layouts and the ЭРСВ flowmeter.

#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

class TMultical3B : public TAdapterClass<TMultical3B, TZem73002SeriesAdapter> {
 public:
  explicit TMultical3B(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMultical3R : public TAdapterClass<TMultical3R, TZem73002SeriesAdapter> {
 public:
  explicit TMultical3R(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMultical3CDEAdapter : public TAdapterClass<TMultical3CDEAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TMultical3CDEAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TERSV : public TAdapterClass<TERSV, TZem73002SeriesAdapter> {
 public:
  explicit TERSV(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

}  // namespace zem
