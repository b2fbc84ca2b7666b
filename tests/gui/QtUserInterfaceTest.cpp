// The Qt support both programs share: the dialog filters and suffixes the
// two programs' requests give, and the slot guard.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/QtTestApp.h"
#include "gui/QtUserInterface.h"

namespace zem::testing {
namespace {

TEST(QtSupport, NameFiltersTakeBothProgramsFilterForms) {
  struct Case {
    const char* filter;
    const char* expected;
  };
  for (const Case& c : {
           Case{"Log (*.bin)|bin|Все (*.*)|*.*", "Log (*.bin);;Все (*.*)"},
           Case{"Firmware file (*.fw)|*.fw", "Firmware file (*.fw)"},
           Case{"Карта|map", "Карта (*.map)"},
           Case{"Text (*.txt)|*.csv", "Text (*.csv)"},
           Case{"A (*.a)|*.a|B", "A (*.a)"},
           Case{"", ""},
       }) {
    EXPECT_EQ(QtNameFilters(c.filter), QString::fromUtf8(c.expected)) << c.filter;
  }
}

TEST(QtSupport, DefaultSuffixDropsPatternAndDot) {
  for (const char* ext : {"fw", ".fw", "*.fw"}) EXPECT_EQ(QtDefaultSuffix(ext), "fw") << ext;
  EXPECT_EQ(QtDefaultSuffix(""), "");
}

TEST(QtSupport, GuardTurnsAnyExceptionIntoOneReport) {
  struct Case {
    const char* name;
    std::function<void()> action;
    bool ok;
    const char* reported;  // nullptr: nothing reported
  };
  const std::vector<Case> cases = {
      {"normal end", [] {}, true, nullptr},
      {"std exception", [] { throw std::runtime_error("Порт занят"); }, false, "Порт занят"},
      {"empty text", [] { throw std::runtime_error(""); }, false, "Ошибка связи"},
      {"not a std exception", [] { throw 5; }, false, "Ошибка связи"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> reports;
    const bool ok = Guarded(c.action, [&](const std::string& e) { reports.push_back(e); }, "Ошибка связи");
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.reported) EXPECT_EQ(reports, std::vector<std::string>{c.reported}) << c.name;
    else EXPECT_TRUE(reports.empty()) << c.name;
  }
  // No report callback: the exception still stays inside.
  EXPECT_FALSE(Guarded([] { throw std::logic_error("x"); }, nullptr, ""));
}

}  // namespace
}  // namespace zem::testing
