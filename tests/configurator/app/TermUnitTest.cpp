#include "common/TempDir.h"
#include "configurator/app/TermUnit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "TelmontTestApp.h"
#include "common/WaitUntil.h"
#include "configurator/app/HexView.h"
#include "configurator/app/NetNumUnit.h"
#include "devsim/ControllerDevice.h"
#include "configurator/SocketPort.h"
#include "devsim/PtyTransport.h"
#include "devsim/ScriptedPeer.h"
#include "devsim/SocketTransport.h"
#include "platform/IniFile.h"

namespace zem {
namespace {

using testing::FixedFileChooser;
using testing::PumpUntil;
using testing::RecordingNotifier;
using namespace std::string_literals;

// Answers the number dialog with n (or cancels it) once it runs modally.
void AnswerNumberDialog(int n) {
  QTimer::singleShot(0, [n] {
    TNetNumForm* d = EnsureNetNumForm();
    if (n < 0) {
      d->reject();
      return;
    }
    d->SpinEdit->setValue(n);
    d->accept();
  });
}

std::string Hex(const std::string& bytes) { return BytesToHex(bytes); }
std::string HexViewOffset(size_t offset) { return THexView::OffsetText(offset).toStdString(); }

class TermFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ASSERT_FALSE(tmp_.Path().empty());
    dir_ = tmp_.Path();
  }
  testing::TempDir tmp_;
  std::string dir_;
};

// The real terminal on a real pseudo-terminal, a simulated controller behind it.
TEST_F(TermFormTest, ShowsBothDirectionsAndSendsTheZemTestFrame) {
  devsim::ControllerDevice controller(devsim::ControllerDevice::Model::k73002RC, 1);
  devsim::PtyTransport line(controller);
  ASSERT_TRUE(line.Start());
  TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(19200);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);

  {
    TTermForm form(&port, nullptr, "");
    form.show();

    // ASCII: the text frame, format unchanged.
    AnswerNumberDialog(1);
    form.TestZem();
    EXPECT_EQ(form.ToSendEdit->text().toStdString(), "/01000A!0B");
    EXPECT_EQ(form.Format(), TermFormat::Ascii);
    form.SendButton->click();

    // The port tells its links about a sent block after writing it, so a
    // quick reply may be posted before the request: look at each direction.
    const std::string request = "/01000A!0B\r\n";
    const TTermView& view = form.MPHexEditorEx1->Data();
    auto direction = [&](bool sent) {
      std::string bytes;
      for (size_t i = 0; i < view.Size(); ++i)
        if (view.IsSent(i) == sent) bytes += view.Bytes()[i];
      return bytes;
    };
    ASSERT_TRUE(PumpUntil([&] {
      const std::string received = direction(false);
      return direction(true).size() >= request.size() && !received.empty() && received.back() == '\n';
    })) << Hex(view.Bytes());
    EXPECT_EQ(direction(true), request);
    // The controller's version reply, shown as received.
    EXPECT_EQ(direction(false).front(), '/');
    ASSERT_EQ(controller.Requests().size(), 1u);
    EXPECT_EQ(controller.Requests()[0].command, 0x0A);
    EXPECT_FALSE(controller.Requests()[0].packet);

    // BIN: the packet frame with its check byte, no end marker; the
    // controller waits for ESC 00, so the terminal completes it by hand.
    form.ClearView();
    form.FormatRadioGroupClick(TermFormat::Bin);
    form.SetFormat(TermFormat::Bin);
    AnswerNumberDialog(1);
    form.TestZem();
    EXPECT_EQ(form.ToSendEdit->text().toStdString(), "1B0101000AF4");
    form.ToSendEdit->setText(form.ToSendEdit->text() + "1B00");
    form.SendButton->click();
    ASSERT_TRUE(PumpUntil([&] {
      const std::string received = direction(false);
      return direction(true).size() >= 8 && received.size() > 2 && received.substr(received.size() - 2) == "\x1B\x00"s;
    })) << Hex(view.Bytes());
    EXPECT_EQ(Hex(direction(true)), "1B0101000AF41B00");
    EXPECT_EQ(Hex(direction(false).substr(0, 2)), "1B01");
    ASSERT_TRUE(PumpUntil([&] { return controller.Requests().size() == 2; }));
    EXPECT_TRUE(controller.Requests()[1].packet);
    EXPECT_EQ(controller.Requests()[1].command, 0x0A);
  }
  port.Close();
  line.Stop();
}

TEST_F(TermFormTest, TestFramesFormatsAndCancel) {
  TTermForm form(nullptr, nullptr, "");
  struct Case {
    const char* name;
    void (TTermForm::*run)();
    int n;
    std::string buffer;
  };
  const std::vector<Case> cases = {
      {"SET CS", &TTermForm::TestSET_CS, 261, "0500FA"},
      {"SET CRC", &TTermForm::TestSET_CRC, 1, "01002000"},
      {"Mercury 230", &TTermForm::TestMerc230, 1, "01000020"},
      {"Mercury 200", &TTermForm::TestMerc200, 5, "0000000528274E"},
      {"PSC", &TTermForm::TestPSC, 7, Hex("#00700000RFC\r")},
  };
  for (const Case& c : cases) {
    form.SetFormat(TermFormat::Ascii);
    AnswerNumberDialog(c.n);
    (form.*c.run)();
    EXPECT_EQ(form.ToSendEdit->text().toStdString(), c.buffer) << c.name;
    EXPECT_EQ(form.Format(), TermFormat::Bin) << c.name;
  }
  AnswerNumberDialog(42);
  form.CE68__Test();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "/?42!");
  EXPECT_EQ(form.Format(), TermFormat::Ascii);

  AnswerNumberDialog(-1);  // cancelled: no change
  form.TestSET_CS();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "/?42!");
  EXPECT_EQ(form.Format(), TermFormat::Ascii);

  // The number dialog's limit follows the kind.
  AnswerNumberDialog(100000);
  form.TestZem();
  EXPECT_EQ(EnsureNetNumForm()->SpinEdit->maximum(), 255);
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "/FF000A!09");

  // A user's click converts the buffer; the program's format change does not.
  form.ToSendEdit->setText("AB");
  form.BinRadio->click();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "4142");
  form.AsciiRadio->click();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "AB");
  form.SetFormat(TermFormat::Bin);
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "AB");
}

// The terminal on a real pseudo-terminal with a peer that only listens:
// what "Отправить" puts on the line.
struct ListeningLine {
  devsim::ScriptedPeer peer;
  devsim::PtyTransport line{peer};
  TPort port;
  size_t seen = 0;  // what the peer had heard before the last send
  bool Open() {
    if (!line.Start()) return false;
    port.Settings().SetPortName(line.Path());
    port.Settings().SetBaudRate(19200);
    return port.Open() != INVALID_HANDLE_VALUE;
  }
  // Presses "Отправить" and gives what the peer hears of it once it has
  // heard expectedSize bytes (or what it heard by the deadline).
  std::string Send(TTermForm& form, size_t expectedSize) {
    seen = peer.Heard().size();
    form.SendButton->click();
    testing::WaitUntil([&] { return peer.Heard().size() >= seen + expectedSize; }, std::chrono::seconds(10));
    return peer.Heard().substr(seen);
  }
  ~ListeningLine() {
    port.Close();
    line.Stop();
  }
};

// A click on a format converts the buffer only when it changes the format:
// Qt tells a click on the button already checked as well.
TEST_F(TermFormTest, AClickOnTheFormatAlreadyChosenLeavesTheBuffer) {
  ListeningLine l;
  ASSERT_TRUE(l.Open());
  TTermForm form(&l.port, nullptr, "");
  form.show();
  struct Case {
    TermFormat from;
    const char* buffer;
    TermFormat clicked;
    std::string shown, sent;
  };
  const Case cases[] = {
      {TermFormat::Bin, "0A0B", TermFormat::Bin, "0A0B", "\x0A\x0B"},
      {TermFormat::Ascii, "1234", TermFormat::Ascii, "1234", "1234\r\n"},
      {TermFormat::Ascii, "AB", TermFormat::Bin, "4142", "AB"},
      {TermFormat::Bin, "4142", TermFormat::Ascii, "AB", "AB\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.buffer) + (c.clicked == TermFormat::Bin ? " BIN" : " ASCII"));
    form.SetFormat(c.from);
    form.ToSendEdit->setText(c.buffer);
    (c.clicked == TermFormat::Bin ? form.BinRadio : form.AsciiRadio)->click();
    EXPECT_EQ(form.Format(), c.clicked);
    EXPECT_EQ(form.ToSendEdit->text().toStdString(), c.shown);
    EXPECT_EQ(Hex(l.Send(form, c.sent.size())), Hex(c.sent));
  }
}

// A copy of the view for sending is sent whole, however long.
TEST_F(TermFormTest, ALongCopyForSendingIsSentWhole) {
  ListeningLine l;
  ASSERT_TRUE(l.Open());
  TTermForm form(&l.port, nullptr, "");
  form.show();
  std::string received;
  for (int i = 0; i < 20000; ++i) received += static_cast<char>(i * 7 % 251);
  form.AppendToView(received, false);
  form.MPHexEditorEx1->SetSelection(0, received.size());
  form.SetFormat(TermFormat::Bin);
  form.CopyForSend();
  EXPECT_EQ(form.ToSendEdit->text().size(), 40000);
  const std::string sent = l.Send(form, received.size());
  EXPECT_EQ(sent.size(), received.size());
  EXPECT_TRUE(sent == received);
}

// Presses a mouse button on the view's viewport.
void Press(THexView& v, const QPoint& p, Qt::MouseButton button) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), v.viewport()->mapToGlobal(QPointF(p)), button, button,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(v.viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), v.viewport()->mapToGlobal(QPointF(p)), button,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(v.viewport(), &release);
}

// A point of the viewport on byte index, found as a user finds it: by
// clicking.
QPoint PointOfByte(THexView& v, size_t index) {
  for (int y = 0; y < v.viewport()->height(); y += 3)
    for (int x = 0; x < v.viewport()->width(); x += 3) {
      if (!v.ByteUnder({x, y})) continue;
      Press(v, {x, y}, Qt::LeftButton);
      if (v.SelectedBytes() == v.Data().Bytes().substr(index, 1)) return {x, y};
    }
  ADD_FAILURE() << "no point on byte " << index;
  return {};
}

TEST_F(TermFormTest, TheViewMenuActsOnTheSelection) {
  TTermForm form(nullptr, nullptr, "");
  form.resize(640, 420);
  form.show();
  form.AppendToView("0123456789abcdef0123", false);
  QApplication::processEvents();
  THexView& v = *form.MPHexEditorEx1;
  const QPoint on4 = PointOfByte(v, 4), on9 = PointOfByte(v, 9);
  QPoint empty(-1, -1);
  for (int y = 0; y < v.viewport()->height() && empty.x() < 0; y += 3)
    for (int x = 0; x < v.viewport()->width(); x += 3)
      if (!v.ByteUnder({x, y}) && y > on4.y()) {
        empty = {x, y};
        break;
      }
  ASSERT_GE(empty.x(), 0);
  QAction* copy = form.ViewMenu->findChild<QAction*>("CopyForSendItem");
  QAction* sum = form.ViewMenu->findChild<QAction*>("ViewChecksumItem");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(sum, nullptr);
  auto menuAt = [&](const QPoint& p) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, v.viewport()->mapToGlobal(p));
    QCoreApplication::sendEvent(v.viewport(), &e);
    form.ViewMenu->hide();
  };

  struct Case {
    const char* what;
    QPoint at;
    std::string selected;  // after the right-click
    bool actions;          // copy and checksum enabled
  };
  const Case cases[] = {
      {"inside the selection", on4, "2345", true},
      {"empty space: nothing stays selected", empty, "", false},
      {"another byte", on9, "9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    v.SetSelection(2, 6);
    Press(v, c.at, Qt::RightButton);
    menuAt(c.at);
    EXPECT_EQ(v.SelectedBytes(), c.selected);
    EXPECT_EQ(copy->isEnabled(), c.actions);
    EXPECT_EQ(sum->isEnabled(), c.actions);
  }
  // The copy takes the selection the menu was opened on.
  v.SetSelection(2, 6);
  Press(v, on4, Qt::RightButton);
  menuAt(on4);
  copy->trigger();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "2345");
}

TEST_F(TermFormTest, ChecksumCopySaveAndMacros) {
  auto notifier = std::make_shared<RecordingNotifier>();
  const std::string saved = dir_ + "/view.bin";
  auto chooser = std::make_shared<FixedFileChooser>(saved);
  const std::string ini = dir_ + "/telmont.ini";
  {
    TTermForm form(nullptr, nullptr, ini);
    form.SetNotifier(notifier);
    form.SetFileChooser(chooser);
    form.AppendToView(std::string("\x01\x00\x0A", 3), true);
    form.AppendToView("OK", false);
    QApplication::processEvents();

    // No buffer: the checksum of the view's selection.
    form.SetFormat(TermFormat::Bin);
    form.MPHexEditorEx1->SetSelection(0, 3);
    form.ShowChecksum();
    ASSERT_EQ(notifier->Texts().size(), 1u);
    const std::string message = notifier->Texts()[0];
    EXPECT_EQ(message.substr(0, message.find("\r\n")), "CS СЭТ-4ТМ/Zem BIN\t: F4");
    form.CopyForSend();
    EXPECT_EQ(form.ToSendEdit->text().toStdString(), "01000A");
    form.SetFormat(TermFormat::Ascii);
    form.ShowChecksum();
    EXPECT_EQ(notifier->Texts()[1], "CS Zem ASCII 0B");

    form.SaveView();
    EXPECT_EQ(chooser->last.DefaultExt, "bin");
    std::ifstream in(saved, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), std::string("\x01\x00\x0A" "OK", 5));

    // A save that fails is reported.
    form.SetFileChooser(std::make_shared<FixedFileChooser>(dir_ + "/missing/view.bin"));
    form.SaveView();
    EXPECT_EQ(notifier->Texts().size(), 3u);

    form.ToSendEdit->setText("AT+CSQ");
    form.SaveMacro(3);
    EXPECT_EQ(form.SelectMacroMenu->actions()[2]->text().toStdString(), "3 AT+CSQ");
    form.ToSendEdit->setText("Привет");
    form.SelectMacro(3);
    EXPECT_EQ(form.ToSendEdit->text().toStdString(), "AT+CSQ");
    form.ToSendEdit->setText("ATI");
    form.SetFormat(TermFormat::Bin);
  }  // destroying the form stores its settings

  IniFile file(ini);
  ASSERT_TRUE(file.Load());
  EXPECT_EQ(file.ReadString("TermForm", "3", ""), "AT+CSQ");
  EXPECT_EQ(file.ReadInteger("TermForm", "FormatRadioGroup.ItemIndex", -1), 1);

  TTermForm again(nullptr, nullptr, ini);
  EXPECT_EQ(again.ToSendEdit->text().toStdString(), "ATI");
  EXPECT_EQ(again.Format(), TermFormat::Bin);
  EXPECT_EQ(again.SaveMacroMenu->actions()[2]->text().toStdString(), "3 AT+CSQ");
  EXPECT_EQ(again.SelectMacroMenu->actions()[0]->text().toStdString(), "1 ");
}

// Clicks a control as the mouse does, through its window, so that the focus
// moves as the control's focus policy says.
void ClickThroughWindow(QWidget& control) {
  QWidget& top = *control.window();
  const QPointF at(control.mapTo(&top, control.rect().center()));
  for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
    QMouseEvent e(type, at, top.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(top.windowHandle(), &e);
  }
}

// "Контрольная сумма" takes the part of the buffer selected, whichever
// control took the focus before it was asked for: the buffer's own menu,
// a click on "Макро", the Tab key. The buffer keeps its selection, shown.
TEST_F(TermFormTest, TheChecksumTakesTheBuffersSelectionWhereverTheFocusWent) {
  auto notifier = std::make_shared<RecordingNotifier>();
  TTermForm form(nullptr, nullptr, "");
  form.SetNotifier(notifier);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return form.isActiveWindow(); }));
  QAction* sum = form.BufferMenu->findChild<QAction*>("BufferChecksumItem");
  ASSERT_NE(sum, nullptr);
  struct Case {
    const char* how;
    std::function<void()> leave;  // what the person does between selecting and the checksum
    bool focusLeaves;             // ... takes the focus from the buffer
  };
  const Case cases[] = {
      {"the buffer's menu", [&] { form.BufferMenu->popup(form.ToSendEdit->mapToGlobal(QPoint(4, 4))); }, false},
      {"a click on Макро", [&] { ClickThroughWindow(*form.Button1); }, true},
      {"Tab, then Макро",
       [&] {
         QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
         QCoreApplication::sendEvent(form.ToSendEdit, &tab);
         form.Button1->click();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    form.SetFormat(TermFormat::Bin);
    form.ToSendEdit->setText("0A0B0C");
    form.ToSendEdit->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return form.ToSendEdit->hasFocus(); }));
    form.ToSendEdit->setSelection(2, 4);
    c.leave();
    QApplication::processEvents();
    if (c.focusLeaves) {
      EXPECT_FALSE(form.ToSendEdit->hasFocus());
    }
    EXPECT_EQ(form.ToSendEdit->selectedText().toStdString(), "0B0C");
    notifier->Clear();
    sum->trigger();
    form.BufferMenu->hide();
    ASSERT_EQ(notifier->Texts().size(), 1u);
    const std::string message = notifier->Texts()[0];
    EXPECT_EQ(message.substr(0, message.find("\r\n")), "CS СЭТ-4ТМ/Zem BIN\t: F8");
  }
}

// Every byte, 0x98 (undefined in Windows-1251) too, goes from the view into
// the buffer and onto the line unchanged, in either format and through
// every switch between them.
TEST_F(TermFormTest, EveryByteSurvivesTheBufferInEitherFormat) {
  ListeningLine l;
  ASSERT_TRUE(l.Open());
  TTermForm form(&l.port, nullptr, "");
  form.show();
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  form.AppendToView(all, false);
  form.MPHexEditorEx1->SetSelection(0, all.size());
  form.SetFormat(TermFormat::Ascii);
  form.CopyForSend();
  EXPECT_EQ(Hex(l.Send(form, all.size() + 2)), Hex(all + "\r\n"));
  form.BinRadio->click();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), Hex(all));
  EXPECT_EQ(Hex(l.Send(form, all.size())), Hex(all));
  form.AsciiRadio->click();
  EXPECT_EQ(Hex(l.Send(form, all.size() + 2)), Hex(all + "\r\n"));
  // Typed as hex, the one byte the code page lacks.
  form.SetFormat(TermFormat::Bin);
  form.ToSendEdit->setText("98");
  form.AsciiRadio->click();
  EXPECT_EQ(Hex(l.Send(form, 3)), "980D0A");
  form.BinRadio->click();
  EXPECT_EQ(form.ToSendEdit->text().toStdString(), "98");
}

// The buffer and the macros have no length limit, and they are kept in the
// program's settings file, which the program reads up to kMaxSettingsFile:
// what would take the file past that is not stored and is told, and the
// rest of the file (the port settings, the macros that fit, the earlier
// value of what was left out) stays.
TEST_F(TermFormTest, WhatWouldTakeTheSettingsFilePastWhatIsReadIsNotStored) {
  const std::string ini = dir_ + "/telmont.ini";
  {
    IniFile file(ini);
    file.WriteString("PORT_SETTINGS", "PORT", "/dev/ttyUSB3");
    file.WriteString("TermForm", "6", "AT+CSQ");
    ASSERT_TRUE(file.Save());
  }
  // A whole view copied as hex: 2.5 MiB of text.
  const QString wholeView(static_cast<qsizetype>(5u << 19), QChar('7'));
  std::vector<std::string> told;
  {
    TTermForm form(nullptr, nullptr, ini);
    form.SetSaveTeller(std::make_shared<TSettingsSaveTeller>(
        [&](const std::string& text) { told.push_back(text); }, [](const std::string&, unsigned) {}));
    form.ToSendEdit->setText(wholeView);
    for (int i = 1; i <= 7; ++i) form.SaveMacro(i);
    form.ToSendEdit->setText("ATI");
    form.SaveMacro(8);
    form.ToSendEdit->setText(wholeView);
  }
  IniFile file(ini);
  ASSERT_TRUE(file.Load()) << file.LoadError();
  EXPECT_LE(file.TextSize(), kMaxSettingsFile);
  EXPECT_EQ(file.ReadString("PORT_SETTINGS", "PORT", ""), "/dev/ttyUSB3");
  EXPECT_EQ(file.ReadString("TermForm", "ToSendEdit.Text", "").size(), static_cast<size_t>(wholeView.size()));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(file.ReadString("TermForm", std::to_string(i), "").size(), 5u << 19) << i;
  EXPECT_EQ(file.ReadString("TermForm", "6", ""), "AT+CSQ");
  EXPECT_EQ(file.ReadString("TermForm", "7", "none"), "none");
  EXPECT_EQ(file.ReadString("TermForm", "8", ""), "ATI");
  EXPECT_EQ(told, std::vector<std::string>{TermValuesNotStoredText(ini, {"макрос 6", "макрос 7"})});
}

// A value in the settings file is one line: a frame copied from the view for
// sending (ending in CR LF) and kept as a macro, or left in the buffer, is
// stored with blanks for its line breaks, and the person is told which
// values those are, as a warning (the values were saved, with a change);
// the file's format stays. A value left out for its size is told as that
// alone, as an error, and values without breaks are not told.
TEST_F(TermFormTest, LineBreaksStoredAsBlanksAreToldNamingTheValues) {
  const std::string ini = dir_ + "/telmont.ini";
  const std::string frame = "/01000A!0B\r\n";
  const QString tooLarge(static_cast<qsizetype>(kMaxSettingsFile + 1), QChar('7'));
  struct Case {
    const char* what;
    bool bufferKeepsFrame;  // the buffer holds the frame when the program ends
    bool largeMacro;        // macro 5: too large for the file, with a break
    std::vector<std::string> broken;  // the values told, if any
  };
  const Case cases[] = {
      {"a macro and the buffer", true, false, {"буфер отправки", "макрос 3"}},
      {"a macro only", false, false, {"макрос 3"}},
      {"a macro, and one too large", false, true, {"макрос 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(ini.c_str());
    auto notifier = std::make_shared<RecordingNotifier>();
    {
      TTermForm form(nullptr, nullptr, ini);
      form.SetNotifier(notifier);
      form.AppendToView(frame, false);
      form.MPHexEditorEx1->SetSelection(0, frame.size());
      form.SetFormat(TermFormat::Ascii);
      form.CopyForSend();
      ASSERT_EQ(form.ToSendEdit->text().toStdString(), frame);
      form.SaveMacro(3);
      if (c.largeMacro) {
        form.ToSendEdit->setText(tooLarge + "\r\n");
        form.SaveMacro(5);
      }
      form.ToSendEdit->setText("ATI");
      form.SaveMacro(4);
      if (c.bufferKeepsFrame) form.ToSendEdit->setText(QString::fromStdString(frame));
    }
    std::vector<std::string> expected;
    std::vector<unsigned> flags;
    if (c.largeMacro) {
      expected.push_back(TermValuesNotStoredText(ini, {"макрос 5"}));
      flags.push_back(MB_OK | MB_ICONERROR);
    }
    expected.push_back(TermLineBreaksNotStoredText(ini, c.broken));
    flags.push_back(MB_OK | MB_ICONWARNING);
    EXPECT_EQ(notifier->Texts(), expected);
    EXPECT_EQ(notifier->Flags(), flags);
    // Stored as before: one line each, a blank for each break.
    IniFile file(ini);
    ASSERT_TRUE(file.Load()) << file.LoadError();
    EXPECT_EQ(file.ReadString("TermForm", "3", ""), "/01000A!0B  ");
    EXPECT_EQ(file.ReadString("TermForm", "4", ""), "ATI");
    EXPECT_EQ(file.ReadString("TermForm", "ToSendEdit.Text", ""), c.bufferKeepsFrame ? "/01000A!0B  " : "ATI");
  }
  // Read back, nothing holds a break any more: the next save tells nothing.
  std::vector<std::string> told;
  {
    TTermForm form(nullptr, nullptr, ini);
    form.SetSaveTeller(std::make_shared<TSettingsSaveTeller>([&](const std::string& text) { told.push_back(text); },
                                                             [](const std::string&, unsigned) {}));
    EXPECT_EQ(form.Macros().Value(3), "/01000A!0B  ");
  }
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(TermLineBreaksNotStoredText("/home/u/.config/telmont.ini", {"макрос 3"}),
            "Настройки терминала сохранены с изменением: значение в файле /home/u/.config/telmont.ini не может "
            "содержать перевод строки, поэтому в значении «макрос 3» символы CR и LF записаны пробелами; после "
            "перезапуска программы оно вернётся с пробелами на их месте");
}

TEST_F(TermFormTest, CalculatorStartsOnlyWhenOneIsFound) {
  const std::string bin = dir_ + "/bin";
  std::filesystem::create_directories(bin);
  const std::string marker = dir_ + "/started";
  const std::string calc = bin + "/xcalc";
  std::ofstream(calc) << "#!/bin/sh\necho started > '" << marker << "'\n";
  chmod(calc.c_str(), 0755);

  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  TTermForm form(nullptr, nullptr, "");
  setenv("PATH", (dir_ + "/empty").c_str(), 1);
  form.CalcButton->click();  // none there: nothing happens
  setenv("PATH", bin.c_str(), 1);
  form.CalcButton->click();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker); }, 10000));
}

// A socket whose connection has gone throws from its Send: the terminal
// tells it and stays open.
TEST_F(TermFormTest, ASendOnALostConnectionIsTold) {
  devsim::ControllerDevice controller(devsim::ControllerDevice::Model::k73002RC, 1);
  devsim::TcpTransport tcp(controller);
  TSocketPort port;
  port.Settings().SetPortName("tcp:\\\\127.0.0.1:" + std::to_string(tcp.Port()));
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  auto notifier = std::make_shared<RecordingNotifier>();
  {
    TTermForm form(&port, nullptr, "");
    form.SetNotifier(notifier);
    form.show();
    // The drop reaches only a connection the simulator has taken.
    ASSERT_TRUE(PumpUntil([&] { return tcp.Connections() == 1; }));
    tcp.DropConnection();
    ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }));
    form.ToSendEdit->setText("/01000A!0B");
    form.SendButton->click();
    EXPECT_EQ(notifier->Texts(), std::vector<std::string>{"Сокет закрыт"});
    EXPECT_TRUE(form.isVisible());
  }
  port.Close();
  tcp.Stop();
}

TEST_F(TermFormTest, ControlsCarryTheirNames) {
  TTermForm form(nullptr, nullptr, "");
  for (const char* name : {"MPHexEditorEx1", "ToSendEdit", "FormatRadioGroup", "SendButton", "PortButton",
                           "CalcButton", "Button1"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  for (const char* name : {"TestZem", "TestMerc200", "TestMerc230", "TestPSC", "TestSET_CS", "TestSET_CRC",
                           "CE68__Test"})
    EXPECT_NE(form.findChild<QAction*>(name), nullptr) << name;
  EXPECT_EQ(form.windowTitle().toStdString(), "Терминал");
  THexView& view = *form.MPHexEditorEx1;
  const int narrow = view.fontMetrics().horizontalAdvance(" 0000");
  EXPECT_EQ(view.GutterWidth(), narrow);
  // Past 64 KiB the offsets take five digits and the gutter makes room for
  // them; an emptied view starts narrow again.
  form.AppendToView(std::string(0x10001, 'x'), false);
  EXPECT_EQ(HexViewOffset(0x10000), " 10000");
  EXPECT_GE(view.GutterWidth(), view.fontMetrics().horizontalAdvance(" 10000"));
  form.ClearView();
  EXPECT_EQ(view.GutterWidth(), narrow);
}

}  // namespace
}  // namespace zem
