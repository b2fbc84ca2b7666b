// The action log's tree view over the log model, and the help dialog.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QScrollArea>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <set>

#include "updater/UpdaterCommandLine.h"
#include "updater/app/ActionLogFrame.h"
#include "updater/app/HelpFrm_Impl.h"
#include "updater/app/PendrelTestApp.h"

namespace zem::testing {
namespace {

struct LogView {
  bool app = (TestApp(), true);
  std::chrono::steady_clock::time_point now{};
  std::shared_ptr<ILogger> log = CreateLogger([this] { return now; });
  QWidget host;
  TActionLog_Frame* frame;
  LogView() {
    frame = CreateActionLogger(&host, log);
    host.resize(600, 300);
    host.show();
  }
  QTreeWidgetItem* Item(const LogNodePtr& n) const { return frame->ItemOf(n); }
  QString Note(const LogNodePtr& n, int column) const {
    return Item(n)->data(column, TActionLog_Frame::kStaticTextRole).toString();
  }
};

TEST(PendrelLogView, NestedEntriesShowWordsNotesAndDurations) {
  LogView v;
  auto a = v.log->BeginNode("A");
  auto b = v.log->BeginNode("B");
  ASSERT_TRUE(v.Item(b));
  EXPECT_EQ(v.Item(b)->parent(), v.Item(a));
  EXPECT_EQ(v.frame->VST()->currentItem(), v.Item(b));
  EXPECT_TRUE(v.Item(a)->isExpanded());
  b->SetText1("RC:1/3");
  EXPECT_EQ(v.Note(b, 0), "(RC:1/3)");
  v.now += std::chrono::milliseconds(1234);
  v.log->EndOK("");
  v.log->EndFromChildren();
  EXPECT_EQ(v.Item(b)->text(1), "OK");
  EXPECT_EQ(v.Note(b, 1), "");
  EXPECT_EQ(v.Item(a)->text(1), "OK");
  EXPECT_EQ(v.Note(a, 1).toStdString(), "(" + FormatLogDuration(1234) + ")");
  // An ended entry with children folds up.
  EXPECT_FALSE(v.Item(a)->isExpanded());

  auto c = v.log->BeginNode("C");
  v.log->EndError("нет ответа от устройства");
  EXPECT_EQ(v.Item(c)->text(1).toStdString(), "Ошибка");
  EXPECT_EQ(v.Note(c, 1).toStdString(), "(нет ответа от устройства)");
  EXPECT_EQ(v.frame->ShownImage(v.Item(c)), 4);

  auto note = v.log->AddNode("note");
  EXPECT_EQ(v.Item(note)->parent(), nullptr);
  EXPECT_EQ(v.frame->ShownImage(v.Item(note)), 6);
  EXPECT_EQ(v.log->CurrentNode(), nullptr);

  // The block run retitles one entry; the tree follows.
  auto run = v.log->BeginNode("Програмирование...");
  run->SetCaption("Запись блока №17");
  EXPECT_EQ(v.Item(run)->text(0).toStdString(), "Запись блока №17");
  v.log->EndPartial("прерывание выполнения команды");
  EXPECT_EQ(v.frame->ShownImage(v.Item(run)), 5);

  v.log->Clear();
  EXPECT_EQ(v.frame->VST()->topLevelItemCount(), 0);
  EXPECT_EQ(v.frame->ItemOf(a), nullptr);
}

TEST(PendrelLogView, TheRunningEntryBlinksUntilARunningEntryEnds) {
  LogView v;
  auto parent = v.log->BeginNode("parent");
  EXPECT_TRUE(v.frame->BlinkTimerActive());
  std::set<int> shown;
  ASSERT_TRUE(PumpUntil([&] {
    shown.insert(v.frame->ShownImage(v.Item(parent)));
    return shown.count(0) && shown.count(kLogIconBlink);
  }, 3000));
  v.log->BeginNode("child");
  v.log->EndError("x");
  EXPECT_FALSE(v.frame->BlinkTimerActive());
  EXPECT_EQ(parent->Status(), kLogRunning);
  EXPECT_EQ(v.frame->ShownImage(v.Item(parent)), 0);
}

TEST(PendrelLogView, ColumnWidthsGoBothWays) {
  LogView v;
  QHeaderView* header = v.frame->VST()->header();
  // Nothing is cut: the text column keeps its width and the caption column
  // takes what is left of the view.
  EXPECT_EQ(header->sectionSize(1), 200);
  EXPECT_GE(header->sectionSize(0), 344);
  EXPECT_EQ(header->sectionSize(0), v.frame->VST()->viewport()->width() - 200);
  // The log keeps the widths it was given, not the fitted ones.
  EXPECT_EQ(v.log->ColumnWidth(0), 344);
  header->resizeSection(1, 150);
  EXPECT_EQ(v.log->ColumnWidth(1), 150);
  auto root = NewBinaryRoot();
  v.log->SaveSettings(root);
  v.log->SetColumnWidth(1, 90);
  EXPECT_EQ(header->sectionSize(1), 90);
  v.log->LoadSettings(BinaryRootFromHex(root->SaveToHex()));
  EXPECT_EQ(header->sectionSize(1), 150);
  // A stored width of nothing hides the column, whatever its texts.
  v.log->BeginNode("entry");
  v.log->EndError("нет ответа от устройства");
  v.log->SetColumnWidth(1, 0);
  ASSERT_TRUE(PumpUntil([&] { return header->sectionSize(0) == v.frame->VST()->viewport()->width(); }, 3000));
  EXPECT_EQ(header->sectionSize(1), 0);
}

TEST(PendrelLogView, TheSpareWidthGoesWhereTextNeedsItAndNoTextIsCut) {
  LogView v;
  QTreeWidget* tree = v.frame->VST();
  QHeaderView* header = tree->header();
  // The run's entries as a failed automatic run leaves them.
  auto top = v.log->BeginNode("Автоматическое программирование");
  v.log->BeginNode("Определение рабочей скорости");
  v.log->BeginNode("Trying 57600");
  auto open = v.log->BeginNode("Открытие Work port");
  open->SetText1("/dev/pts/14, 57600, 8N1");
  auto failed = v.log->EndError("ошибка инициализации канала связи: устройство занято другой программой");
  auto fits = [&](int column) { return v.frame->CutCellText(v.Item(failed), column).isEmpty(); };
  auto rowHeight = [&](const LogNodePtr& n) { return tree->visualItemRect(v.Item(n)).height(); };
  auto showAt = [&](int width) {
    v.host.resize(width, 300);
    return PumpUntil([&] {
      return std::abs(tree->viewport()->width() + 2 - width) < 30 &&
             header->sectionSize(0) + header->sectionSize(1) == tree->viewport()->width() && fits(1);
    }, 3000);
  };

  struct Case {
    int hostWidth;
    bool onOneLine;
  };
  // Wide: both whole on one line, the rest to the caption column. Narrow:
  // both texts wrap, their row higher than one line, and both are read
  // whole; each column keeps at least its floor.
  v.Item(failed);  // the texts as they are shown
  for (const Case& c : {Case{1000, true}, Case{470, false}, Case{1000, true}}) {
    SCOPED_TRACE(c.hostWidth);
    ASSERT_TRUE(showAt(c.hostWidth));
    EXPECT_TRUE(fits(0));
    EXPECT_TRUE(fits(1));
    EXPECT_EQ(v.frame->CutCellText(v.Item(failed), 0), QString());
    EXPECT_EQ(rowHeight(failed) == rowHeight(top), c.onOneLine);
    EXPECT_GE(rowHeight(failed), rowHeight(top));
    EXPECT_GE(header->sectionSize(0), 120);
    EXPECT_GE(header->sectionSize(1), 120);
    // The log keeps its own widths.
    EXPECT_EQ(v.log->ColumnWidth(0), 344);
    EXPECT_EQ(v.log->ColumnWidth(1), 200);
  }

  // A longer text later takes what the caption column does not use, and
  // stays on one line.
  const int caption = header->sectionSize(0);
  v.log->BeginNode("Программирование RM");
  auto longer = v.log->EndError(
      "ошибка инициализации канала связи: устройство занято другой программой (2)");
  ASSERT_TRUE(PumpUntil([&] { return header->sectionSize(0) < caption; }, 3000));
  EXPECT_TRUE(v.frame->CutCellText(v.Item(longer), 1).isEmpty());
  EXPECT_EQ(rowHeight(longer), rowHeight(top));
  EXPECT_TRUE(fits(0));

  // The user's drag holds while entries come; a new width of the view fits
  // anew from the dragged width.
  header->resizeSection(0, 200);
  EXPECT_EQ(v.log->ColumnWidth(0), 200);
  v.log->BeginNode("Открытие Work port");
  v.log->EndOK("");
  QApplication::processEvents();
  EXPECT_EQ(header->sectionSize(0), 200);
  ASSERT_TRUE(showAt(1100));
  EXPECT_TRUE(fits(0));
  EXPECT_TRUE(fits(1));

  // The tool tip a user gets over a cut cell, and none over a whole one.
  ASSERT_TRUE(showAt(470));
  auto tipAt = [&](int column) {
    const QRect cell = tree->visualItemRect(v.Item(failed)).intersected(QRect(
        header->sectionViewportPosition(column), 0, header->sectionSize(column), tree->viewport()->height()));
    EXPECT_FALSE(cell.isEmpty());
    QHelpEvent help(QEvent::ToolTip, cell.center(), tree->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(tree->viewport(), &help);
    return QToolTip::text();
  };
  // (The whole cell first: a tip once shown keeps its text while it fades.)
  EXPECT_EQ(tipAt(1), QString());
  EXPECT_EQ(tipAt(0), QString());
  QToolTip::hideText();
}

TEST(PendrelHelp, ShowsTheSwitchesAndClosesWithOne) {
  TestApp();
  THelpForm form;
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Параметры командной строки"));
  // At least the size the text is laid out for at the usual font; larger
  // where the desktop's font needs it.
  EXPECT_GE(form.width(), 452);
  EXPECT_GE(form.height(), 372);
  const QString html = form.RAhtLabel1->text();
  EXPECT_EQ(html.count("<br>"), 22);
  EXPECT_TRUE(html.contains("<b>-Port=</b><u>COM1</u>"));
  EXPECT_TRUE(html.contains("<u>&quot;filename.fw&quot;</u>"));
  EXPECT_TRUE(html.contains(QString::fromUtf8("скорость (57600)")));
  QTimer::singleShot(0, &form, [&] { form.RzDialogButtons1->button(QDialogButtonBox::Ok)->click(); });
  EXPECT_EQ(form.exec(), 1);
}

TEST(PendrelHelp, EveryLineIsVisibleAtTheDesktopsFont) {
  TestApp();
  THelpForm form;
  form.show();
  ASSERT_TRUE(PumpUntil([&] { return form.isVisible(); }));
  const QLabel* label = form.RAhtLabel1;
  EXPECT_EQ(label->font().pointSizeF(), QApplication::font().pointSizeF());
  EXPECT_FALSE(label->wordWrap());
  // The laid-out text fits the visible part of the dialog, down to its last
  // line: nothing is cut and nothing scrolls.
  const QSize laidOut = label->sizeHint();
  // Once the dialog's layout has settled.
  PumpUntil([&] { return form.HelpScroll->viewport()->size() == form.HelpScroll->size(); }, 3000);
  const QSize visible = form.HelpScroll->viewport()->size();
  EXPECT_LE(laidOut.height(), visible.height());
  EXPECT_LE(laidOut.width(), visible.width());
  EXPECT_TRUE(form.rect().contains(QRect(form.HelpScroll->mapTo(&form, QPoint(0, 0)), visible)));
  // One line of text per line given: 23 of them.
  const int lineHeight = QFontMetrics(label->font()).lineSpacing();
  EXPECT_GE(laidOut.height(), 23 * lineHeight - 23);
  EXPECT_LT(laidOut.height(), 25 * lineHeight);
  for (const char* line : {"-CloseIFOK", "-TimeOut", "-ForceHighSpeed", "скорость (57600)"})
    EXPECT_TRUE(label->text().contains(QString::fromUtf8(line))) << line;
  form.close();
}

}  // namespace
}  // namespace zem::testing
