#include "adapters/SEOAdapters.h"

namespace zem {

namespace {

// Rows: caption, code, kind, format, offset, size, setting flag, selected,
// quantity group, unit, display unit, display format, scale, range.
// The current tariff and the status follow the four readings, as in the
// archive record, which packs the same fields by their sizes.
constexpr TParameterRow kSEORows[] = {
    {"Тариф №1", "", 1, 0, 0, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Тариф №2", "", 1, 0, 4, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Тариф №3", "", 1, 0, 8, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Тариф №4", "", 1, 0, 12, 4, 1, false, 2, 8, 9, 5, 1, 0},
    {"Текущий тариф", "", 3, 1, 16, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 17, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// The meter answers everything in one request; the string is two
// characters longer than the table.
constexpr uint8_t kSEOGroups[] = {0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

TSEOAdapter::TSEOAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭО-1";
  SetParameters(kSEORows);
  SpeedCode = 3;
  PollTimeout = 20;
}

std::string TSEOAdapter::RequestGroups() const { return GroupsOf(kSEOGroups); }

}  // namespace zem
