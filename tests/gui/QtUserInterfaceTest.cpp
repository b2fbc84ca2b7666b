// The Qt support both programs share: the dialog filters and suffixes the
// two programs' requests give, the message box set-up, Qt's Russian texts
// and the slot guard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/QtTestApp.h"
#include "gui/QtUserInterface.h"
#include "platform/IniFile.h"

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

TEST(QtSupport, MessageBoxButtonsAndDefaultFollowTheFlags) {
  StartTestApp("gui");
  struct Case {
    unsigned flags;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;  // NoButton: Qt chooses
  };
  using B = QMessageBox;
  const std::vector<Case> cases = {
      {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, {B::Yes, B::No}, B::No},
      {MB_OKCANCEL | MB_DEFBUTTON2, {B::Ok, B::Cancel}, B::Cancel},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, {B::Retry, B::Cancel}, B::Cancel},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {B::Yes, B::No, B::Cancel}, B::No},
      {MB_OK | MB_DEFBUTTON2, {B::Ok}, B::NoButton},  // no second button
      {MB_YESNO, {B::Yes, B::No}, B::NoButton},
  };
  for (const Case& c : cases) {
    QMessageBox box;
    SetUpMessageBox(box, "текст", "Заголовок", c.flags);
    EXPECT_EQ(box.windowTitle(), "Заголовок");
    for (auto b : c.buttons) EXPECT_NE(box.button(b), nullptr) << c.flags;
    EXPECT_EQ(box.buttons().size(), static_cast<qsizetype>(c.buttons.size())) << c.flags;
    if (c.defaultButton != B::NoButton) {
      EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(c.defaultButton)) << c.flags;
    } else {
      EXPECT_EQ(box.defaultButton(), nullptr) << c.flags;  // Qt chooses when shown
    }
  }
}

// A box with a short text is made as wide as its caption needs, with the
// program's name that Qt adds to it ("Ошибка связи — Конфигуратор GPRS").
TEST(QtSupport, MessageBoxesAreWideEnoughForTheirCaptions) {
  StartTestApp("gui");
  const QString program = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8("Конфигуратор GPRS"));
  for (const char* caption : {"Конфигуратор GPRS", "Ошибка связи"}) {
    QMessageBox box;
    SetUpMessageBox(box, "OK", caption, MB_OK | MB_ICONERROR);
    box.show();
    EXPECT_GE(box.width(), CaptionWidth(box)) << caption;
    box.hide();
  }
  QGuiApplication::setApplicationDisplayName(program);
}

// A box opened without waiting lets the caller go on and hands the answer
// over when it comes.
TEST(QtSupport, AnOpenedMessageBoxAnswersLater) {
  StartTestApp("gui");
  QWidget owner;
  owner.show();
  int answer = 0;
  QPointer<QMessageBox> box =
      OpenMessageBox(&owner, "Прервать?", "Заголовок", MB_YESNO | MB_DEFBUTTON2, [&](int a) { answer = a; });
  ASSERT_FALSE(box.isNull());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(answer, 0);
  box->button(QMessageBox::Yes)->click();
  EXPECT_EQ(answer, IDYES);
  EXPECT_TRUE(PumpUntil([&] { return box.isNull(); }));
}

TEST(QtSupport, WindowRectanglesFromSettingsFitTheScreen) {
  const QRect area(0, 30, 1280, 994);  // a screen less its panel
  const QSize minimum(300, 200);
  constexpr int kMax = 2147483647, kMin = -2147483647 - 1;
  struct Case {
    const char* what;
    int left, top, width, height;
    QRect fitted;
  };
  const Case cases[] = {
      {"inside", 100, 100, 640, 420, QRect(100, 100, 640, 420)},
      {"largest numbers", kMax, kMax, kMax, kMax, QRect(0, 30, 1280, 994)},
      {"smallest numbers", kMin, kMin, kMin, kMin, QRect(0, 30, 300, 200)},
      {"below the minimum", 10, 40, 5, 0, QRect(10, 40, 300, 200)},
      {"off the right and bottom", 1200, 1000, 640, 420, QRect(640, 604, 640, 420)},
      {"above the panel", 50, 0, 640, 420, QRect(50, 30, 640, 420)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitToArea(c.left, c.top, c.width, c.height, minimum, area), c.fitted) << c.what;
  }
  // An area smaller than the minimum: the minimum wins, at the area's start.
  EXPECT_EQ(FitToArea(500, 500, 10, 10, minimum, QRect(0, 0, 200, 100)), QRect(0, 0, 300, 200));
}

// The window manager's frame (here 1 px at the sides, a 20 px title bar and
// a 5 px bottom edge) is part of the window: it is the whole window that
// must lie on the screen, not only its inside.
TEST(QtSupport, WindowRectanglesFitTheScreenWithTheirFrame) {
  const QRect area(0, 0, 1600, 1000);
  const QSize minimum(460, 300);
  const QMargins frame(1, 20, 1, 5);
  struct Case {
    const char* what;
    int left, top, width, height;
    QRect fitted;  // the frame's top left corner, the inner size
  };
  const Case cases[] = {
      {"inside", 100, 100, 700, 450, QRect(100, 100, 700, 450)},
      {"inside, touching the corner", 898, 525, 700, 450, QRect(898, 525, 700, 450)},
      {"past the right and bottom edges", 1400, 900, 700, 450, QRect(898, 525, 700, 450)},
      {"past the right edge only", 1500, 100, 640, 420, QRect(958, 100, 640, 420)},
      {"past the bottom edge only", 100, 900, 640, 420, QRect(100, 555, 640, 420)},
      {"past the left and top edges", -10, -10, 640, 420, QRect(0, 0, 640, 420)},
      {"as large as the screen", 0, 0, 1600, 1000, QRect(0, 0, 1598, 975)},
      {"larger than the screen", 300, 300, 5000, 5000, QRect(0, 0, 1598, 975)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect fitted = FitToArea(c.left, c.top, c.width, c.height, minimum, area, frame);
    EXPECT_EQ(fitted, c.fitted) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x" << fitted.height();
    EXPECT_TRUE(area.contains(QRect(fitted.topLeft(), fitted.size().grownBy(frame))));
  }
}

// Whether the window is on screen (exposed): by then the platform has framed
// it (the offscreen platform, as a window manager does, with a thin frame).
bool OnScreen(const QWidget& w) { return w.windowHandle() && w.windowHandle()->isExposed(); }

// A place stored near the screen's right and bottom edges: once on screen,
// the window lies on it whole, frame included, at its stored size.
TEST(QtSupport, AWindowPlacedNearTheEdgeIsOnTheScreenWithItsFrame) {
  StartTestApp("gui");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget w;
  w.setMinimumSize(100, 80);
  WindowPlace place(w);
  IniFile ini;
  ini.WriteInteger("Form", "Left", area.right() - 100);
  ini.WriteInteger("Form", "Top", area.bottom() - 50);
  ini.WriteInteger("Form", "Width", 300);
  ini.WriteInteger("Form", "Height", 200);
  EXPECT_TRUE(place.ReadFrom(ini, "Form"));
  w.show();
  ASSERT_TRUE(PumpUntil([&] { return OnScreen(w); }));
  const QRect frame = w.frameGeometry();
  ASSERT_NE(frame, w.geometry()) << "the platform gives the window no frame";
  EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(frame.bottomRight(), area.bottomRight());
  EXPECT_EQ(w.size(), QSize(300, 200));
}

// A window whose minimum size comes from its layout (the terminal's does),
// stored smaller than that (an older settings file, a hand edit): it opens
// grown to its minimum with its frame at the place stored, or moved just
// enough to lie on the screen whole, and stores that place, so that the
// next run opens it there again. A minimum of the window's own (the variant
// editor has one) stands where it sets one: a stored size that keeps to it
// is kept.
TEST(QtSupport, AWindowStoredBelowItsLayoutsMinimumOpensAtItsPlace) {
  StartTestApp("gui");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize stored(330, 80);
  struct Case {
    const char* what;
    QPoint place;
    int ownMinimumWidth;  // 0: none
    bool atTheRightEdge;  // else at the place stored
  };
  const Case cases[] = {
      {"inside the screen", area.topLeft() + QPoint(40, 60), 0, false},
      {"near the right edge", QPoint(area.right() - 250, area.top() + 60), 0, true},
      {"a minimum width of its own", area.topLeft() + QPoint(40, 60), 320, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* content = new QWidget;
    content->setMinimumSize(400, 150);
    layout->addWidget(content);
    w.setMinimumWidth(c.ownMinimumWidth);
    const QSize laidOut = w.minimumSizeHint();
    ASSERT_GT(laidOut.width(), stored.width());
    ASSERT_GT(laidOut.height(), stored.height());
    const QSize opened(c.ownMinimumWidth ? stored.width() : laidOut.width(), laidOut.height());
    WindowPlace place(w);
    IniFile ini;
    ini.WriteInteger("Form", "Left", c.place.x());
    ini.WriteInteger("Form", "Top", c.place.y());
    ini.WriteInteger("Form", "Width", stored.width());
    ini.WriteInteger("Form", "Height", stored.height());
    ASSERT_TRUE(place.ReadFrom(ini, "Form"));
    // Placed at a size its showing keeps: a window that the showing grows
    // is placed anew by X11, its inside where its frame should be.
    EXPECT_EQ(w.size(), opened) << w.width() << "x" << w.height();
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(w); }));
    const QRect frame = w.frameGeometry();
    ASSERT_NE(frame, w.geometry()) << "the platform gives the window no frame";
    EXPECT_EQ(w.size(), opened) << w.width() << "x" << w.height();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height();
    const QPoint expected = c.atTheRightEdge ? QPoint(area.right() + 1 - frame.width(), c.place.y()) : c.place;
    EXPECT_EQ(frame.topLeft(), expected) << frame.x() << "," << frame.y();
    w.close();
    IniFile saved;
    place.WriteTo(saved, "Form");
    EXPECT_EQ(QPoint(saved.ReadInteger("Form", "Left", -1), saved.ReadInteger("Form", "Top", -1)), expected);
  }
}

// The place stored is the window's normal one, whatever state it is closed
// in: a maximized or full screen size stored would open a screen-sized
// window that is neither, and the size the user gave it would be lost.
TEST(QtSupport, AWindowStoresItsNormalPlaceInEveryState) {
  StartTestApp("gui");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint normalPlace = area.topLeft() + QPoint(40, 60);
  const QSize normalSize(300, 200);
  struct Case {
    const char* what;
    Qt::WindowState state;
  };
  for (const Case& c : {Case{"normal", Qt::WindowNoState}, Case{"maximized", Qt::WindowMaximized},
                        Case{"full screen", Qt::WindowFullScreen}}) {
    SCOPED_TRACE(c.what);
    QWidget w;
    WindowPlace place(w);
    w.move(normalPlace);
    w.resize(normalSize);
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(w); }));
    ASSERT_EQ(w.pos(), normalPlace);
    w.setWindowState(c.state);
    ASSERT_TRUE(PumpUntil([&] { return c.state == Qt::WindowNoState || w.size() != normalSize; }));
    w.close();  // the programs store the place as their windows close
    IniFile ini;
    place.WriteTo(ini, "Form");
    EXPECT_EQ(QRect(ini.ReadInteger("Form", "Left", -1), ini.ReadInteger("Form", "Top", -1),
                    ini.ReadInteger("Form", "Width", -1), ini.ReadInteger("Form", "Height", -1)),
              QRect(normalPlace, normalSize));
  }
}

// A window of 650x445 (frame included) beside a centred main window of
// 762x505, on screens where a side has room for all of it, for part of it,
// and for none of it.
TEST(QtSupport, AWindowPlacedBesideAnotherCoversItLeast) {
  const QSize size(650, 445), minimum(460, 250);
  constexpr int kGap = 8;
  auto centred = [](const QRect& area) {
    const QSize main(762, 505);
    return QRect(area.x() + (area.width() - main.width()) / 2, area.y() + (area.height() - main.height()) / 2,
                 main.width(), main.height());
  };
  struct Case {
    const char* what;
    QRect area;
    QRect main;  // empty: centred
    QRect placed;
    int keepTop = 0;
  };
  const Case cases[] = {
      {"room on the right", QRect(0, 0, 2560, 1440), {}, QRect(1669, 467, 650, 445)},
      {"room on the left only", QRect(0, 0, 1920, 1080), QRect(1150, 100, 762, 505), QRect(492, 100, 650, 445)},
      // 60 px short on either side: as wide as the right side allows.
      {"1920x1080", QRect(0, 0, 1920, 1080), {}, QRect(1349, 287, 571, 445)},
      // No side wide enough; the larger room, below, taken at full width.
      {"1280x1024", QRect(0, 0, 1280, 1024), {}, QRect(259, 772, 650, 252)},
      // No room for even the smallest: where it covers the least.
      {"1280x1024 under a panel", QRect(0, 30, 1280, 994), {}, QRect(259, 579, 650, 445)},
      {"800x600", QRect(0, 0, 800, 600), {}, QRect(19, 155, 650, 445)},
      // Above covers a little less, but a tool bar along the main window's
      // top is kept clear where the window can go elsewhere.
      {"800x800", QRect(0, 0, 800, 800), QRect(20, 160, 762, 505), QRect(20, 0, 650, 445)},
      {"800x800 with a tool bar", QRect(0, 0, 800, 800), QRect(20, 160, 762, 505), QRect(20, 355, 650, 445), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect main = c.main.isNull() ? centred(c.area) : c.main;
    const QRect placed = PlaceBeside(main, size, minimum, c.area, kGap, c.keepTop);
    EXPECT_EQ(placed, c.placed) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_TRUE(c.area.contains(placed));
  }
}

TEST(QtSupport, SpinEditsKeepEveryKeystrokeAndCorrectWhenLeft) {
  StartTestApp("gui");
  struct Case {
    int lo, hi;
    const char* typed;
    const char* shownWhileTyping;
    int valueWhenLeft;
  };
  const Case cases[] = {
      {0, 24, "255", "255", 24},        // a plain spin box would show "25"
      {0, 254, "300", "300", 254},
      {0, 255, "77", "77", 77},
      {0, 65535, "99999999", "99999999", 65535},
      {5, 100, "0", "0", 5},
      {-10, 10, "-50", "-50", -10},
      {0, 24, "1x2", "12", 12},         // what is no number is still refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QtSpinEdit s;
    s.setRange(c.lo, c.hi);
    s.setValue(c.lo);
    TypeInto(s, c.typed);
    EXPECT_EQ(s.text(), c.shownWhileTyping);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&s, &leave);
    EXPECT_EQ(s.value(), c.valueWhenLeft);
    EXPECT_EQ(s.text(), QString::number(c.valueWhenLeft));  // visibly
  }
  // Enter takes the number as well.
  QtSpinEdit s;
  s.setRange(0, 24);
  TypeInto(s, "99");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&s, &enter);
  EXPECT_EQ(s.value(), 24);
}

TEST(QtSupport, QtsOwnTextsComeInRussian) {
  StartTestApp("gui");
  ASSERT_TRUE(InstallQtTranslations()) << "qt6-translations-l10n is not installed";
  QMessageBox box;
  SetUpMessageBox(box, "?", "", MB_YESNO);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Да");
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Нет");
  SetUpMessageBox(box, "?", "", MB_RETRYCANCEL);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Отмена");
}

}  // namespace
}  // namespace zem::testing
