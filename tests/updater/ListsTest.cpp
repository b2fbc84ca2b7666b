/*
 * Checks the list types. The tests cover the capacity rule ListGrowth computes, and that string
 * and interface lists grow their storage only when an Add finds it full. They also cover lookups
 * by text and by object, copying between string lists with or without empty entries, range checks
 * on Get and Put, and the interface list's Remove, Pack and Clear.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "updater/jx_Lists.h"

namespace zem {
namespace {

// An IInterface carrying a number, so a test can check identity by object and order by value.
struct Thing : IInterface {
  int n = 0;
  explicit Thing(int v) : n(v) {}
};

TEST(ListGrowth, FollowsTheQuarterSixteenFourRule) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 4}, {4, 8}, {8, 12}, {12, 28}, {28, 44}, {60, 76}, {64, 80}, {76, 95}, {128, 160}};
  for (auto [len, grown] : cases) EXPECT_EQ(ListGrowth(len), grown) << "from " << len;
}

TEST(SimpleLists, StorageGrowsOnlyWhenFull) {
  // Number of entries after an Add -> storage length.
  const std::vector<std::pair<int, int>> steps = {{1, 4}, {4, 4}, {5, 8}, {9, 12}, {12, 12}, {13, 28},
                                                  {29, 44}, {61, 76}, {76, 76}, {77, 95}};
  // Storage follows ListGrowth from the full length: the 13th Add finds 12 slots full and grows to
  // 28, while the 12th still fits. Add returns the new entry's index.
  auto strings = NewSimpleStringList();
  auto intfs = NewSimpleInterfaceList();
  EXPECT_EQ(strings->Capacity(), 0);
  int added = 0;
  for (auto [count, capacity] : steps) {
    while (added < count) {
      EXPECT_EQ(strings->Add("x"), added);
      EXPECT_EQ(intfs->Add(nullptr), added);
      ++added;
    }
    EXPECT_EQ(strings->Capacity(), capacity) << count << " strings";
    EXPECT_EQ(intfs->Capacity(), capacity) << count << " references";
    EXPECT_EQ(strings->Count(), count);
    EXPECT_EQ(intfs->Count(), count);
  }
}

TEST(SimpleStringList, GetPutAndIndexOf) {
  auto l = NewSimpleStringList();
  l->Add("abc");
  l->Add("ABC");
  l->Add("Дом");
  l->Put(2, "дом");
  EXPECT_EQ(l->Get(2), "дом");

  struct Case {
    const char* text;
    bool caseSensitive;
    int index;
  };
  // Put replaced "Дом" with "дом", so "ДОМ" is not found even when case is ignored, and an empty
  // text matches no entry.
  const Case cases[] = {{"abc", true, 0}, {"ABC", true, 1},  {"aBc", true, -1}, {"aBc", false, 0},
                        {"ABC", false, 0}, {"ДОМ", false, -1},  // only A-Z fold
                        {"дом", false, 2}, {"", false, -1}};
  for (const auto& c : cases) EXPECT_EQ(l->IndexOf(c.text, c.caseSensitive), c.index) << c.text;
}

TEST(SimpleStringList, AddingFromOtherListsSkipsEmptyUnlessAsked) {
  auto src = NewSimpleStringList();
  // The flag says whether empty strings are kept; true keeps all three here.
  src->AddStrings({"a", "", "b"}, true);
  ASSERT_EQ(src->Count(), 3);

  auto skip = NewSimpleStringList();
  skip->AddList(src, false);
  skip->AddStrings({"", "c"}, false);
  skip->AddList(nullptr, true);
  std::vector<std::string> out = {"kept"};
  // AssignTo appends to the vector rather than replacing it, and its flag drops empties the same
  // way; the null list added nothing.
  skip->AssignTo(out, false);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "b", "c"}));

  auto keep = NewSimpleStringList();
  keep->AddList(src, true);
  out.clear();
  keep->AssignTo(out, true);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "", "b"}));
  out.clear();
  keep->AssignTo(out, false);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));

  // A list appended to itself doubles once, not forever.
  keep->AddList(keep, true);
  EXPECT_EQ(keep->Count(), 6);
}

TEST(SimpleLists, IndexOutsideTheEntriesIsRefused) {
  auto s = NewSimpleStringList();
  s->Add("a");
  s->Add("b");
  s->Add("c");  // storage 4, three in use
  EXPECT_THROW(s->Get(3), std::out_of_range);
  EXPECT_THROW(s->Get(-1), std::out_of_range);
  EXPECT_THROW(s->Put(3, "x"), std::out_of_range);
  auto l = NewSimpleInterfaceList();
  l->Add(nullptr);
  EXPECT_THROW(l->Get(1), std::out_of_range);
  EXPECT_THROW(l->Put(1, nullptr), std::out_of_range);
}

TEST(SimpleInterfaceList, RemoveKeepsTheSlotAndPackDropsIt) {
  auto l = NewSimpleInterfaceList();
  std::vector<std::shared_ptr<Thing>> things;
  for (int i = 0; i < 6; ++i) {
    things.push_back(std::make_shared<Thing>(i));
    l->Add(things.back());
  }
  EXPECT_EQ(l->IndexOf(things[3]), 3);
  EXPECT_EQ(l->IndexOf(std::make_shared<Thing>(3)), -1);  // same value, other object

  // Remove sets the slot to null and drops the list's reference, but the count stays at 6.
  l->Remove(things[1]);
  l->Remove(things[4]);
  EXPECT_EQ(l->Count(), 6);
  EXPECT_EQ(l->Get(1), nullptr);
  EXPECT_EQ(things[1].use_count(), 1);  // the list let go of it

  // Pack removes the null slots, keeps the order of the rest and shrinks storage to the count.
  l->Pack();
  ASSERT_EQ(l->Count(), 4);
  EXPECT_EQ(l->Capacity(), 4);
  std::vector<int> order;
  for (int i = 0; i < l->Count(); ++i) order.push_back(std::dynamic_pointer_cast<Thing>(l->Get(i))->n);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 5}));

  // Clear releases every reference and the storage itself.
  l->Clear();
  EXPECT_EQ(l->Count(), 0);
  EXPECT_EQ(l->Capacity(), 0);
  EXPECT_EQ(things[0].use_count(), 1);
}

}  // namespace
}  // namespace zem
