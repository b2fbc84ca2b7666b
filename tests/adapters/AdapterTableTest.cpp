/*
 * Checks the two adapter type tables and the lookups over them. In each table the row at index i
 * carries type code i + 1, and every row's class builds an adapter of its own derived class with
 * parameters that passes ExpectSound. The lookups answer null for code 0 and for any code past the
 * table's end.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "AdapterSpots.h"
#include "adapters/AdapterTypes.h"

namespace zem {
namespace {

using namespace adapter_spots;

TEST(AdapterTypeTables, CodesRunFromOneInOrderAndEveryRowMakesASoundAdapter) {
  struct Table {
    const char* Name;
    std::span<const TAdapterTypeRow> Rows;
    size_t Count;
  };
  // The RC table's length depends on the build: 161 rows when kConfiguratorBuild is set, 98
  // otherwise.
  const Table tables[] = {
      {"7300.2", Zem73002AdapterTypeTable(), 37},
      {"7300.2RC", AdapterTypeTable(), kConfiguratorBuild ? 161u : 98u},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.Name);
    ASSERT_EQ(t.Rows.size(), t.Count);
    for (size_t i = 0; i < t.Rows.size(); ++i) {
      SCOPED_TRACE("code " + std::to_string(i + 1));
      EXPECT_EQ(t.Rows[i].TypeCode, i + 1);
      ASSERT_NE(t.Rows[i].Class, nullptr);
      auto a = Make(t.Rows[i].Class);
      ASSERT_NE(a, nullptr) << "not a series adapter";
      // Every code has a device class of its own, not the plain base.
      EXPECT_NE(DynamicType(*a), typeid(TZem73002SeriesAdapter));
      EXPECT_GT(a->ParameterCount, 0);
      ExpectSound(*a);
    }
  }
}

TEST(AdapterTypeTables, LookupsFindTheFirstRowOfACodeAndNothingOutsideTheTable) {
  EXPECT_EQ(AdapterClassByType(0), nullptr);
  EXPECT_EQ(AdapterClassByType(38), nullptr);
  // Codes start at one, so code 18 sits at index 17.
  EXPECT_EQ(AdapterClassByType(18), Zem73002AdapterTypeTable()[17].Class);
  EXPECT_EQ(RCAdapterClassByType(0), nullptr);
  EXPECT_EQ(RCAdapterClassByType(kConfiguratorBuild ? 162 : 99), nullptr);
  EXPECT_EQ(RCAdapterClassByType(1), AdapterTypeTable()[0].Class);
  const size_t last = AdapterTypeTable().size();
  EXPECT_EQ(RCAdapterClassByType(static_cast<uint8_t>(last)), AdapterTypeTable()[last - 1].Class);
}

}  // namespace
}  // namespace zem
