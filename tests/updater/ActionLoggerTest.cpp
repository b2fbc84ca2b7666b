/*
 * Tests the action log tree. BeginNode opens an entry under the entry that is still running, and
 * the End calls close it with a status, a word and a note. Times come from a clock that the
 * fixture moves by hand. The fixture records callback events and flattens the tree into indented
 * text lines, so a test can compare the whole shape in one check. Other tests cover blinking of
 * the running entry, the lines passed to OnNodeFinished, the status-to-icon map, duration text
 * that depends on the locale, and column widths kept in the binary section store.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "updater/ActionLogger.h"

namespace zem {
namespace {

using namespace std::chrono_literals;

// A log whose clock the test moves by hand.
struct LogFixture : ::testing::Test {
  // The lambda returns this field's value at the time of the call, so moving it with += or -=
  // changes the time the logger reads next. Starting at 1000 s leaves room to step the clock back.
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  std::shared_ptr<ILogger> log = CreateLogger([this] { return now; });
  std::vector<std::string> events;

  // Call this before the actions being checked; a hook set later misses the events that came
  // before it.
  void Record() {
    log->OnNodeAdded = [this](const LogNodePtr& n) { events.push_back("add " + n->Caption()); };
    log->OnBlinkingChanged = [this](bool on) { events.push_back(on ? "blink on" : "blink off"); };
    log->OnCleared = [this] { events.push_back("cleared"); };
  }

  // The list holds generic interface items; the dynamic cast turns one back into a log node.
  static LogNodePtr Child(const std::shared_ptr<ISimpleIntfList>& list, int i) {
    return std::dynamic_pointer_cast<ILogNode>(list->Get(i));
  }

  // The tree as indented "caption [word] (note)" lines.
  static void Dump(const std::shared_ptr<ISimpleIntfList>& list, int depth, std::vector<std::string>& out) {
    // An empty log reports a null list rather than an empty one (see the Clear test), so recursion
    // ends here.
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
      auto n = Child(list, i);
      // Two spaces per level: a top entry has none and a grandchild has four.
      std::string line(static_cast<std::size_t>(depth) * 2, ' ');
      line += n->Caption();
      // An empty word or note adds no brackets, so an entry that has not ended, or a plain note,
      // shows only its caption.
      if (!n->Text2().empty()) line += " [" + n->Text2() + "]";
      if (!n->Text3().empty()) line += " (" + n->Text3() + ")";
      out.push_back(line);
      Dump(n->Children(), depth + 1, out);
    }
  }
  // The logger's Children() is null when nothing was added, which gives an empty vector.
  std::vector<std::string> Tree() const {
    std::vector<std::string> out;
    Dump(log->Children(), 0, out);
    return out;
  }
};

// Trace: A begins at 1000 s and B 200 ms later. B ends after 1000 ms and A 34 ms after that, so A
// lasts 200 + 1000 + 34 = 1234 ms. EndFromChildren copies B's OK to A and puts A's own time in the
// note; B keeps an empty note because EndOK got "".
TEST_F(LogFixture, EndFromChildrenShowsTheDurationAfterAnOkChild) {
  auto a = log->BeginNode("A");
  now += 200ms;
  auto b = log->BeginNode("B");
  now += 1000ms;
  EXPECT_EQ(log->EndOK(""), b);
  now += 34ms;
  EXPECT_EQ(log->EndFromChildren(), a);

  EXPECT_EQ(log->CellText(b, 1, false), "OK");
  // The last argument picks the note part of the cell; B ended with an empty note.
  EXPECT_EQ(log->CellText(b, 1, true), "");
  EXPECT_EQ(b->Duration(), 1000);
  EXPECT_EQ(a->Status(), kLogDone);
  EXPECT_EQ(a->Duration(), 1234);
  EXPECT_EQ(log->CellText(a, 1, false), "OK");
  EXPECT_EQ(log->CellText(a, 1, true), "(1.234 сек)");  // C locale
  EXPECT_EQ(log->CurrentNode(), nullptr);
  EXPECT_FALSE(a->Expanded());  // ended with children: collapsed
}

TEST_F(LogFixture, EndsSetStatusWordAndNote) {
  struct Case {
    // A pointer to member lets one loop drive EndOK, EndError and EndPartial with the same
    // argument.
    LogNodePtr (ILogger::*end)(const std::string&);
    std::uint8_t status;
    const char* word;
    int icon;
  };
  const Case cases[] = {{&ILogger::EndOK, kLogDone, "OK", 3},
                        {&ILogger::EndError, kLogFailed, "Ошибка", 4},
                        {&ILogger::EndPartial, kLogPartial, "Выполнено частично", 5}};
  for (const auto& c : cases) {
    // The previous case's entry has already ended, so each step is a new top-level entry, not a
    // child.
    auto n = log->BeginNode("step");
    n->SetText1("RC:1/3");
    ((*log).*c.end)("нет ответа от устройства");
    EXPECT_EQ(n->Status(), c.status);
    EXPECT_EQ(log->CellText(n, 0, false), "step");
    // Column 0 shows the caption, and its note part shows Text1 in parentheses; column 1 shows the
    // status word and, as its note, the End argument.
    EXPECT_EQ(log->CellText(n, 0, true), "(RC:1/3)");
    EXPECT_EQ(log->CellText(n, 1, false), c.word);
    EXPECT_EQ(log->CellText(n, 1, true), "(нет ответа от устройства)");
    EXPECT_EQ(log->ImageIndex(n, 0), c.icon);
    // Column 1 carries no icon in any case.
    EXPECT_EQ(log->ImageIndex(n, 1), -1);
  }
}

// EndFromChildren takes status, word and note from the last child only, so a failed child after an
// OK one marks the parent failed.
TEST_F(LogFixture, EndFromChildrenFollowsTheLastChild) {
  auto a = log->BeginNode("A");
  log->BeginNode("ok child");
  log->EndOK("");
  log->BeginNode("failed child");
  log->EndError("нет ответа от устройства");
  log->EndFromChildren();
  EXPECT_EQ(a->Status(), kLogFailed);
  EXPECT_EQ(a->Text2(), "Ошибка");
  EXPECT_EQ(a->Text3(), "нет ответа от устройства");

  // With no children there is nothing to copy: the entry keeps status kLogAdded and empty texts.
  auto lone = log->BeginNode("no children");
  log->EndFromChildren();
  EXPECT_EQ(lone->Status(), kLogAdded);
  EXPECT_EQ(lone->Text2(), "");
  EXPECT_EQ(lone->Text3(), "");

  // A note as last child: the entry takes status 0 as well.
  auto b = log->BeginNode("B");
  // AddNode makes a child with status kLogAdded, and as the last child it passes that status on.
  log->AddNode("note");
  log->EndFromChildren();
  EXPECT_EQ(b->Status(), kLogAdded);
}

// With nothing running, End calls return null and make no entry, so the tree stays null.
TEST_F(LogFixture, EndWithoutCurrentEntryIsIgnored) {
  EXPECT_EQ(log->EndOK("x"), nullptr);
  EXPECT_EQ(log->EndFromChildren(), nullptr);
  EXPECT_EQ(log->Children(), nullptr);
}

TEST_F(LogFixture, AddNodeWhileNothingRunsIsATopLevelNote) {
  // AddNode makes an entry that is already finished and never current: status kLogAdded, icon 6,
  // no blinking, zero duration.
  auto n = log->AddNode("Work port настроен");
  EXPECT_EQ(log->CurrentNode(), nullptr);
  EXPECT_EQ(n->Parent(), nullptr);
  EXPECT_EQ(n->Status(), kLogAdded);
  EXPECT_EQ(log->ImageIndex(n, 0), 6);
  EXPECT_FALSE(log->Blinking());
  EXPECT_EQ(n->Duration(), 0);
}

TEST_F(LogFixture, EntriesNestLikeTheCallsThatMakeThem) {
  // Each BeginNode nests under the entry still running, and each End moves back to its parent, so
  // the tree follows the depth of the calls.
  log->BeginNode("Автоматическое программирование");
  log->BeginNode("Определение рабочей скорости");
  log->BeginNode("Trying 115200");
  log->EndError("нет ответа от устройства");
  auto trying = log->BeginNode("Trying 57600");
  log->BeginNode("Открытие Work port")->SetText1("COM3, 57600, 8N1");
  log->EndOK("");
  // The note goes under the current entry and leaves it current, as the next check shows.
  log->AddNode("note");
  EXPECT_EQ(log->CurrentNode(), trying);
  log->EndOK("");
  log->EndOK("57600 8N1, Loader running");
  // The top entry copies its last child's OK. It also gets a duration note: 0.000 because the
  // clock never moved.
  log->EndFromChildren();

  EXPECT_EQ(Tree(), (std::vector<std::string>{
                        "Автоматическое программирование [OK] (0.000 сек)",
                        "  Определение рабочей скорости [OK] (57600 8N1, Loader running)",
                        "    Trying 115200 [Ошибка] (нет ответа от устройства)",
                        "    Trying 57600 [OK]",
                        "      Открытие Work port [OK]",
                        "      note",
                    }));
  EXPECT_EQ(trying->Parent()->Caption(), "Определение рабочей скорости");
  EXPECT_EQ(log->CurrentNode(), nullptr);
}

// Duration stays 0 until the entry ends. Passing kLogDurationText as the note puts the formatted
// duration in Text3 (5 s gives 5000 ms and "5.000 сек").
TEST_F(LogFixture, DurationIsZeroWhileRunningOrWhenTheClockWentBack) {
  auto n = log->BeginNode("x");
  now += 5s;
  EXPECT_EQ(n->Duration(), 0);
  log->EndOK(kLogDurationText);
  EXPECT_EQ(n->Duration(), 5000);
  EXPECT_EQ(n->Text3(), "5.000 сек");

  auto back = log->BeginNode("y");
  // The end time is now 1 s before the start; the duration is clamped to 0 and never goes
  // negative.
  now -= 1s;
  log->EndOK(kLogDurationText);
  EXPECT_EQ(back->Duration(), 0);
  EXPECT_EQ(back->Text3(), "0.000 сек");
}

// Blinking stays on while the entry begun last is running. Each BlinkTick switches that entry's
// column-0 icon between 0 and kLogIconBlink.
TEST_F(LogFixture, BlinkingFollowsTheEntryThatBeganLast) {
  Record();
  auto a = log->BeginNode("A");
  EXPECT_TRUE(log->Blinking());
  EXPECT_EQ(log->ImageIndex(a, 0), 0);
  log->BlinkTick();
  EXPECT_EQ(log->ImageIndex(a, 0), kLogIconBlink);
  log->BlinkTick();
  EXPECT_EQ(log->ImageIndex(a, 0), 0);

  // After this third tick A would show kLogIconBlink, yet once B begins A shows 0 again.
  log->BlinkTick();
  auto b = log->BeginNode("B");
  EXPECT_EQ(log->ImageIndex(a, 0), 0);  // only the current entry blinks
  // A is current and running again once B ends, but blinking does not come back for it.
  log->EndError("");
  // The parent still runs but no longer blinks.
  EXPECT_FALSE(log->Blinking());
  EXPECT_EQ(a->Status(), kLogRunning);
  log->BlinkTick();
  EXPECT_EQ(log->ImageIndex(a, 0), 0);
  EXPECT_EQ(log->ImageIndex(b, 0), 4);

  // OnBlinkingChanged fires only on a change: B began while blinking was already on, so no second
  // "blink on". BlinkTick fires no event.
  EXPECT_EQ(events, (std::vector<std::string>{"add A", "blink on", "add B", "blink off"}));
}

TEST_F(LogFixture, AddingExpandsTheParentsAndClearDropsEverything) {
  Record();
  auto a = log->BeginNode("A");
  // Beginning B expands its parent A; B starts collapsed until something is added under it.
  auto b = log->BeginNode("B");
  EXPECT_TRUE(a->Expanded());
  EXPECT_FALSE(b->Expanded());
  log->AddNode("C");
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(b->Expanded());

  // Clear drops every entry, resets the current entry, stops blinking and fires OnCleared.
  log->Clear();
  EXPECT_EQ(log->CurrentNode(), nullptr);
  EXPECT_EQ(log->Children(), nullptr);
  EXPECT_FALSE(log->Blinking());
  EXPECT_EQ(events.back(), "cleared");
  EXPECT_EQ(log->EndOK(""), nullptr);
}

TEST_F(LogFixture, FinishedEntriesAreToldInTheOrderTheyComplete) {
  std::vector<std::string> lines;
  // An AddNode entry is reported at once; a begun entry is reported at its End, so children come
  // before their parent. LogEntryLine indents two spaces per level, which gives the note inside
  // "Trying 115200" four spaces.
  log->OnNodeFinished = [&](const LogNodePtr& n) { lines.push_back(LogEntryLine(n)); };
  log->AddNode("Work port настроен")->SetText1("/dev/ttyS0, 57600, 8N1");
  log->BeginNode("Автоматическое программирование");
  log->BeginNode("Trying 115200");
  log->AddNode("note");
  now += 150ms;
  log->EndError("нет ответа от устройства");
  log->BeginNode("Trying 57600");
  log->EndOK("");
  log->EndFromChildren();
  log->EndOK("nothing runs");  // ignored: nothing is told
  const std::vector<std::string> expected = {
      "Work port настроен (/dev/ttyS0, 57600, 8N1)",
      "    note",
      "  Trying 115200: Ошибка (нет ответа от устройства)",
      "  Trying 57600: OK",
      "Автоматическое программирование: OK (0.150 сек)",
  };
  EXPECT_EQ(lines, expected);
}

TEST(LogStatusIcon, StatusTakenModulo128) {
  // Only the status modulo 128 counts: 130 maps like 2, and 255 (127 after the modulo) has no
  // icon, like 5.
  const std::vector<std::pair<int, int>> cases = {{0, 6}, {1, 0}, {2, 3}, {3, 4}, {4, 5}, {5, -1}, {130, 3}, {255, -1}};
  for (auto [status, icon] : cases) EXPECT_EQ(LogStatusIcon(static_cast<std::uint8_t>(status)), icon) << status;
}

TEST(LogDuration, UsesTheLocaleDecimalSeparator) {
  // Milliseconds are shown as seconds with three decimals; the separator comes from LC_NUMERIC.
  EXPECT_EQ(FormatLogDuration(1234), "1.234 сек");
  EXPECT_EQ(FormatLogDuration(0), "0.000 сек");
  EXPECT_EQ(FormatLogDuration(123456), "123.456 сек");
  // Copied into a string because setlocale's returned text may be overwritten by the next
  // setlocale call.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  // The first of these locales that is installed is used; if none is, the comma case cannot be
  // tested.
  for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = true;
      break;
    }
  if (comma) {
    EXPECT_EQ(FormatLogDuration(1234), "1,234 сек");
  }
  std::setlocale(LC_NUMERIC, old.c_str());
  // The skip comes after the locale is restored, so other tests never run under the changed
  // separator.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST_F(LogFixture, ColumnWidthsKeptThroughTheSectionStore) {
  // Defaults before any load.
  EXPECT_EQ(log->ColumnWidth(0), 344);
  EXPECT_EQ(log->ColumnWidth(1), 200);

  std::vector<std::pair<int, int>> changes;
  // The hook fires only for a width that a load actually applies.
  log->OnColumnWidthChanged = [&](int c, int w) { changes.emplace_back(c, w); };

  // Nothing to load: widths stay.
  log->LoadSettings(nullptr);
  log->LoadSettings(NewBinaryRoot());
  auto partial = NewBinaryRoot();
  // Only column 1 is stored, so only column 1 changes, and only one event fires.
  partial->GetSection(kLogSettingsSection, true)->WriteInteger(1, 0);  // no value for column 0
  log->LoadSettings(partial);
  EXPECT_EQ(log->ColumnWidth(0), 344);
  EXPECT_EQ(log->ColumnWidth(1), 0);  // a stored 0 is applied
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 0}}));

  log->SetColumnWidth(0, 410);
  auto root = NewBinaryRoot();
  log->SaveSettings(root);
  const std::string hex = root->SaveToHex();

  // A second logger with the default clock checks that the saved hex carries both widths.
  auto other = CreateLogger();
  other->LoadSettings(BinaryRootFromHex(hex));
  EXPECT_EQ(other->ColumnWidth(0), 410);
  EXPECT_EQ(other->ColumnWidth(1), 0);

  // A damaged store with a negative width, or one wider than any screen
  // (the view adds the two), keeps the present one.
  for (const int damaged : {-5, kLogMaxColumnWidth + 1, 0x7fffffff}) {
    auto bad = NewBinaryRoot();
    bad->GetSection(kLogSettingsSection, true)->WriteInteger(0, damaged);
    other->LoadSettings(bad);
    EXPECT_EQ(other->ColumnWidth(0), 410) << damaged;
  }
  // kLogMaxColumnWidth itself is accepted, so the upper bound is inclusive.
  auto widest = NewBinaryRoot();
  widest->GetSection(kLogSettingsSection, true)->WriteInteger(1, kLogMaxColumnWidth);
  other->LoadSettings(widest);
  EXPECT_EQ(other->ColumnWidth(1), kLogMaxColumnWidth);
}

}  // namespace
}  // namespace zem
