/*
 * Drives the configurator's small Qt dialogs on the test application: the port settings form, the
 * dial form, the network number form and the modem progress window. Messages go to a
 * RecordingNotifier instead of real boxes, so a test can count and read them. Modal runs such as
 * exec and Execute are driven by a QTimer::singleShot that fires inside the dialog's own event
 * loop and acts as the user would. The modem window is fed from worker threads and from a real
 * modem driver dialling over a pseudo-terminal, and PumpUntil turns the event loop until the
 * posted text arrives.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <thread>

#include "TelmontTestApp.h"
#include "configurator/app/DialForm.h"
#include "configurator/app/ModFrm.h"
#include "configurator/app/NetNumUnit.h"
#include "configurator/app/Portcfg.h"
#include "devsim/PtyTransport.h"
#include "devsim/ScriptedPeer.h"

namespace zem {
namespace {

using testing::PumpUntil;
using testing::RecordingNotifier;

class DialogsTest : public ::testing::Test {
 protected:
  // Called first in each test, before any widget is built.
  void SetUp() override { testing::TestApp(); }
};

TEST_F(DialogsTest, PortDialogTakesTheControlsOnConfirm) {
  TPortConfigForm form;
  // Other code finds these controls by object name, so the names must stay as listed.
  for (const char* name : {"PortComboBox", "BaudRateComboBox", "DataBitsComboBox", "StopBitsComboBox",
                           "ParityComboBox", "DTRComboBox", "RTSComboBox", "TimeOutSE"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(form.BaudRateComboBox->count(), 15);
  EXPECT_EQ(form.ParityComboBox->itemText(4).toStdString(), "Space");
  EXPECT_EQ(form.StopBitsComboBox->itemText(1).toStdString(), "1.5");

  TPortSettings settings;
  settings.SetPortName("/dev/ttyUSB0");
  settings.SetBaudRate(9600);
  settings.SetDataBits(7);
  settings.SetParity(TParitys::Even);
  // No combo item stands for handshake, so the DTR combo shows no selection (-1) and the setting
  // survives confirmation unchanged.
  settings.SetDTRControl(TDTRControl::DTR_HANDHSAKE);  // no item for it
  form.TimeOut = 7;
  form.LoadFrom(settings);
  EXPECT_EQ(form.PortComboBox->currentText().toStdString(), "/dev/ttyUSB0");
  EXPECT_EQ(form.BaudRateComboBox->currentText().toStdString(), "9600");
  EXPECT_EQ(form.DataBitsComboBox->currentIndex(), 2);
  EXPECT_EQ(form.ParityComboBox->currentIndex(), 2);
  EXPECT_EQ(form.DTRComboBox->currentIndex(), -1);
  EXPECT_EQ(form.TimeOutSE->value(), 7);

  // The port combo accepts free text, including a tcp: address that is not in its list.
  form.PortComboBox->setEditText("tcp:\\\\127.0.0.1:5005");
  form.BaudRateComboBox->setEditText("57600");
  form.RTSComboBox->setCurrentIndex(3);
  form.TimeOutSE->setValue(20);
  form.show();
  // OK copies the controls into Settings and TimeOut and then accepts the dialog.
  form.OKButton->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Settings.PortName(), "tcp:\\\\127.0.0.1:5005");
  EXPECT_EQ(form.Settings.BaudRate(), 57600);
  EXPECT_EQ(form.Settings.DataBits(), 7);
  EXPECT_EQ(form.Settings.DTRControl(), TDTRControl::DTR_HANDHSAKE);  // kept
  EXPECT_EQ(form.Settings.RTSControl(), TRTSControl::RTS_TOGGLE);
  EXPECT_EQ(form.TimeOut, 20);
}

TEST_F(DialogsTest, PortDialogStaysOpenOnASpeedThatIsNotANumber) {
  auto notifier = std::make_shared<RecordingNotifier>();
  TPortConfigForm form;
  form.SetNotifier(notifier);
  TPortSettings settings;
  settings.SetBaudRate(9600);
  form.TimeOut = 5;
  form.LoadFrom(settings);
  form.PortComboBox->setEditText("/dev/ttyS3");
  // The letters O in place of zeros make the speed not a number.
  form.BaudRateComboBox->setEditText("96OO");
  form.TimeOutSE->setValue(9);

  bool finished = false;
  QObject::connect(&form, &QDialog::finished, [&] { finished = true; });
  form.show();
  form.OKButton->click();
  // The dialog must not finish: one message naming the bad text is shown, and none of the controls
  // are taken, so Settings keeps its default port "COM1".
  EXPECT_FALSE(finished);
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(notifier->Texts().size(), 1u);
  EXPECT_NE(notifier->Texts()[0].find("96OO"), std::string::npos);
  // Nothing was taken.
  EXPECT_EQ(form.Settings.PortName(), "COM1");
  EXPECT_EQ(form.Settings.BaudRate(), 9600);
  EXPECT_EQ(form.TimeOut, 5);

  form.BaudRateComboBox->setEditText("115200");
  form.OKButton->click();
  EXPECT_TRUE(finished);
  EXPECT_EQ(form.Settings.BaudRate(), 115200);
  EXPECT_EQ(form.Settings.PortName(), "/dev/ttyS3");
}

TEST_F(DialogsTest, DialDialogAcceptsOnlyDialCharacters) {
  auto notifier = std::make_shared<RecordingNotifier>();
  TDialForm1 form;
  form.SetNotifier(notifier);
  EXPECT_EQ(form.windowTitle().toStdString(), "Набор номера");
  form.show();
  // Caret escapes, tilde pauses, "+++" and ";" could send modem commands, so each of these numbers
  // is refused with a message and the form stays open.
  for (const char* bad : {"123^MATH", "123~+++~ATH", "5;ATZ"}) {
    form.NumberComboBox->setEditText(bad);
    form.DialButton->click();
    EXPECT_TRUE(form.isVisible()) << bad;
  }
  EXPECT_EQ(notifier->Texts().size(), 3u);
  // Digits, spaces, a plus, brackets and dashes are dial characters and are accepted.
  form.NumberComboBox->setEditText("+7 (916) 123-45-67");
  form.DialButton->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Number().toStdString(), "+7 (916) 123-45-67");
}

// The window manager shows a dialog's caption with the program's name that
// Qt adds to it ("Сетевой номер — Конфигуратор GPRS"), commonly in bold,
// beside an icon and buttons; a narrower dialog shows it cut ("Сете… GPRS").
TEST_F(DialogsTest, SmallDialogsAreWideEnoughForTheirCaptions) {
  // The display name is saved here and restored at the end, so later tests see the application's
  // own name.
  const QString program = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8("Конфигуратор GPRS"));
  {
    TDialForm1 dial;
    TNetNumForm number;
    TPortConfigForm port;
    for (QDialog* d : std::initializer_list<QDialog*>{&dial, &number, &port}) {
      SCOPED_TRACE(d->windowTitle().toStdString());
      d->show();
      QFont bold = d->font();
      bold.setBold(true);
      const QFontMetrics metrics(bold);
      const int caption = metrics.horizontalAdvance(d->windowTitle() + QString::fromUtf8(" — Конфигуратор GPRS"));
      // The bold caption plus about three line heights for the icon and buttons must fit the
      // dialog's width.
      EXPECT_GE(d->width(), caption + 3 * metrics.height());
      EXPECT_GE(d->width(), CaptionWidth(*d));
      d->hide();
    }
  }
  QGuiApplication::setApplicationDisplayName(program);
}

// The dialog keeps the last number, selected: a number typed for the next
// call replaces it instead of being added to it.
TEST_F(DialogsTest, DialDialogOpensWithTheLastNumberSelected) {
  TDialForm1 form;
  for (const char* number : {"84951234567", "555"}) {
    // The timer fires inside exec's modal loop; the key events are built from digits only, which
    // is why Qt::Key_0 plus the digit is enough.
    QTimer::singleShot(0, &form, [&] {
      QLineEdit* edit = form.NumberComboBox->lineEdit();
      for (const char* c = number; *c; ++c) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (*c - '0'), Qt::NoModifier, QString(QChar(*c)));
        QCoreApplication::sendEvent(edit, &press);
      }
      form.DialButton->click();
    });
    ASSERT_EQ(form.exec(), QDialog::Accepted);
    // The second run must give "555", not "84951234567555": the kept number was selected, so the
    // typing replaced it.
    EXPECT_EQ(form.Number().toStdString(), number);
  }
}

TEST_F(DialogsTest, NumberDialogLimitsAndCancel) {
  TNetNumForm* form = EnsureNetNumForm();
  // The form is created once and reused.
  EXPECT_EQ(form, EnsureNetNumForm());
  struct Case {
    int kind;
    int typed;
    int want;
  };
  for (const Case& c : {Case{0, 1000, 255}, Case{1, 2147483647, 2147483647}, Case{3, 5000, 999}}) {
    QTimer::singleShot(0, [&] {
      form->SpinEdit->setValue(c.typed);
      form->accept();
    });
    // Execute caps the value at NetNumMaximum for the kind: 1000 becomes 255 for kind 0, and 5000
    // becomes 999 for kind 3.
    EXPECT_EQ(form->Execute(c.kind), c.want) << c.kind;
  }
  QTimer::singleShot(0, [&] { form->reject(); });
  // A rejected run returns -1.
  EXPECT_EQ(form->Execute(2), -1);
  // The 999 left from kind 3 is offered again, capped at kind 2's maximum of 255.
  EXPECT_EQ(form->SpinEdit->value(), 255);  // the last number stays offered
}

TEST_F(DialogsTest, NumbersTypedAboveTheMaximumBecomeTheMaximum) {
  TNetNumForm* form = EnsureNetNumForm();
  QTimer::singleShot(0, [&] {
    testing::TypeInto(*form->SpinEdit, "2550");  // the maximum of kind 0 is 255
    // The spin box shows the text as typed; the value is only capped when the dialog takes it.
    EXPECT_EQ(form->SpinEdit->text(), "2550");
    form->accept();
  });
  EXPECT_EQ(form->Execute(0), 255);

  TPortConfigForm port;
  port.LoadFrom(TPortSettings());
  testing::TypeInto(*port.TimeOutSE, "300");
  EXPECT_EQ(port.TimeOutSE->text(), "300");
  port.OKButton->click();
  // The port dialog caps its timeout the same way: 300 becomes 255, both in TimeOut and in the
  // control.
  EXPECT_EQ(port.TimeOut, 255);
  EXPECT_EQ(port.TimeOutSE->value(), 255);
}

TEST_F(DialogsTest, ModemWindowFollowsTheModemAndCannotBeClosed) {
  TModemForm form;
  QWidget other;
  other.show();
  int breaks = 0;
  form.OnBreak = [&] { ++breaks; };

  // BeginProgress shows the window and disables every other window.
  form.BeginProgress();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(other.isEnabled());
  EXPECT_TRUE(form.isEnabled());

  // Answers come from the port's worker thread.
  std::thread worker([&] { form.ModemAction(0, "123", 9600); });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return !form.Text().isEmpty(); }));
  EXPECT_EQ(form.Text().toStdString(), "Установка соединения ...\nНомер : 123\nСкорость : 9600 бод");
  std::thread busy([&] { form.ModemCommand(2, 0, "123", 9600, "Линия занята !"); });
  busy.join();
  ASSERT_TRUE(PumpUntil([&] { return form.Text().startsWith("Соединение не"); }));
  EXPECT_EQ(form.Text().toStdString(), "Соединение не установлено !\nЛиния занята !");
  // Called on the GUI thread this time, an OK while dialling leaves the busy text in place.
  form.ModemCommand(1, 0, "123", 9600, "");  // OK while dialling: no change
  QApplication::processEvents();
  EXPECT_TRUE(form.Text().startsWith("Соединение не"));

  form.close();
  // Neither close nor Escape hides the window while progress runs; OnBreak has still run twice by
  // the time the break button has been clicked.
  EXPECT_TRUE(form.isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&form, &escape);
  EXPECT_TRUE(form.isVisible());
  form.BreakButton->click();
  EXPECT_EQ(breaks, 2);

  form.ModemAction(2, "", 0);
  form.ModemCommand(1, 2, "", 0, "");
  EXPECT_EQ(form.Text().toStdString(), "Разрыв связи ...\nСвязь разорвана.");

  // EndProgress hides the window, re-enables the windows it disabled and empties its list of them.
  form.EndProgress();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(other.isEnabled());
  EXPECT_TRUE(form.DisabledWindows.empty());
}

// The window on a real modem driver that dials over a pseudo-terminal; the
// far end answers BUSY.
TEST_F(DialogsTest, ModemWindowShowsARealDial) {
  devsim::ScriptedPeer peer;
  // The peer waits for exactly "ATD123\r" and answers BUSY 20 ms later.
  peer.Expect("ATD123\r").Answer("\r\nBUSY\r\n", std::chrono::milliseconds(20));
  devsim::PtyTransport line(peer);
  ASSERT_TRUE(line.Start());
  TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(9600);
  ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
  {
    TModem modem;
    modem.SetPort(&port);
    // A shorter slice and second keep the dial's waits brief in the test.
    modem.SliceMs = 5;
    modem.SecondMs = 100;
    modem.Settings().DialPrefix = "ATD";
    modem.Settings().Number = "123";
    // The wait callback pumps events, so the form updates while Dial blocks.
    modem.ExternalWaitProc = [](TModem*, int) { QApplication::processEvents(); };
    TModemForm form;
    form.SetModem(&modem);
    std::vector<std::string> seen;
    QObject::connect(form.DescriptionMemo, &QPlainTextEdit::textChanged,
                     [&] { seen.push_back(form.Text().toStdString()); });
    form.BeginProgress();
    // Dial reports 2 here, the same code passed to ModemCommand for the busy line above.
    EXPECT_EQ(modem.Dial(), 2);
    ASSERT_TRUE(PumpUntil([&] { return form.Text().startsWith("Соединение не"); }));
    EXPECT_EQ(form.Text().toStdString(), "Соединение не установлено !\nЛиния занята !");
    ASSERT_FALSE(seen.empty());
    // The first text the form showed is the connecting message, before the busy result replaced
    // it.
    EXPECT_EQ(seen.front(), "Установка соединения ...\nНомер : 123\nСкорость : 9600 бод");
    form.EndProgress();
    // The form and the port are detached before the modem leaves this block, and the port is
    // closed only after the modem is gone.
    form.SetModem(nullptr);
    modem.SetPort(nullptr);
  }
  port.Close();
  line.Stop();
}

}  // namespace
}  // namespace zem
