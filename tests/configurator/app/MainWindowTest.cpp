// The main window and the variant editor on the offscreen platform, driven
// against the simulated radio module on a pseudo-terminal and over TCP, and
// through the simulated Hayes modem.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "common/WaitUntil.h"
#include "common/TempDir.h"
#include "TelmontTestApp.h"
#include "configurator/SocketPeers.h"
#include "configurator/TestConfigs.h"
#include "configurator/app/DialForm.h"
#include "configurator/app/ModFrm.h"
#include "configurator/app/ModemInitVars.h"
#include "configurator/app/Portcfg.h"
#include "configurator/app/TermUnit.h"
#include "configurator/app/UMain.h"
#include "core/Mathem.h"
#include "devsim/HayesModem.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "devsim/SocketTransport.h"
#include "platform/IniFile.h"
#include "core/HexText.h"
#include "radio/FlexTestUtil.h"

namespace zem {
namespace {

using testing::FixedFileChooser;
using testing::PumpUntil;
using testing::RecordingNotifier;

// A path in the test program's own folder, removed when the program ends.
std::string TempPath(const std::string& name) {
  static const testing::TempDir dir;
  return dir / name;
}

std::shared_ptr<IRMConfig> ModuleConfig() {
  auto c = CreateRMConfig(NewFERootSection());
  c->GetUser()->SetUserText("site 12");
  c->GetRMNET()->SetWord2(321);
  c->GetUart()->SetUartByte(0x25);  // 57600... index 5, format 8E1
  c->GetUart()->SetNetAddress(33);
  c->GetUart()->SetSerialNumber(1234);
  c->GetGPRS()->SetParams(std::string("\x00\x58\x02\x07\x01\x99", 6));
  c->GetModemSettings()->SetRestartsPerDay(2);
  return c;
}

std::shared_ptr<IRMConfig> StoredConfig(const devsim::RadioModule& module) {
  std::shared_ptr<IFERootSection> root;
  EXPECT_TRUE(LoadFERootSectionChecked(module.ConfigImage(), root));
  return CreateRMConfig(root);
}

// The image of ModuleConfig with two start-up variants, the second of which
// no longer passes its header check, as a module with a damaged EEPROM
// sends it: the variant count still says 2.
std::string ImageWithDamagedSecondVariant() {
  auto c = ModuleConfig();
  for (int v = 0; v < 2; ++v)
    c->GetGPRSVariant(v)->SetFrame(0, {std::string(8, '\x05'), "AT+CGATT=1\r", "OK\r\n"});
  c->WriteVariants();
  c->GetGPRS()->SetParams(std::string("\x02\x58\x02\x07\x01\x99", 6));
  std::string image = ImageOf(*c);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(image.at(i)); };
  for (uint32_t k = 0; k < byte(4); ++k) {
    if (byte(5 + 4 * k) != 8) continue;
    const uint32_t at = byte(5 + 4 * k + 2) | (byte(5 + 4 * k + 3) << 8);
    image[at + 2 + 2] = static_cast<char>(image[at + 2 + 2] ^ 0x01);  // its entry count
  }
  return image;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteIni(const std::string& path, const std::string& port, int timeOut = 3) {
  std::ofstream(path) << "[PORT_SETTINGS]\nPORT=" << port << "\nBAUDRATE=19200\n[RM_SETTINGS]\nTIME_OUT=" << timeOut
                      << "\n";
}

// Drops the simulator's connection and waits until the port has seen it go.
void DropAndWait(devsim::TcpTransport& tcp, TSocketPort& port) {
  const auto end = testing::Within(std::chrono::seconds(10));
  // The drop reaches only a connection the simulator has taken.
  testing::WaitUntil(end, [&] { return tcp.Connections() != 0; });
  tcp.DropConnection();
  testing::WaitUntil(end, [&] { return !port.Active(); });
}

// The box told when a configuration was read partially: it names what was
// skipped, as the save does.
bool NamesWhatWasSkipped(const std::vector<std::string>& texts, const std::string& part) {
  return texts.size() == 1 && texts[0].rfind(kConfigNotWholeText, 0) == 0 &&
         texts[0].find("Пропущено: " + part) != std::string::npos;
}

// The dial dialog, when the window runs it, accepts number.
void DialAccepts(TForm1& f, const std::string& number) {
  f.ExecDialog = [number](QDialog* d) {
    auto* dial = qobject_cast<TDialForm1*>(d);
    EXPECT_NE(dial, nullptr);
    dial->NumberComboBox->setEditText(QString::fromStdString(number));
    dial->accept();
    return dial->result();
  };
}

// Through link: the connection drops right after the modem has sent piece.
void DropAfterPiece(TModemLink& link, TForm1& f, devsim::TcpTransport& tcp, const std::string& piece) {
  link.SetModem(&f.Modem1);
  link.OnSendCommand = [&f, &tcp, piece](TModem*, const std::string& sent) {
    if (sent == piece) DropAndWait(tcp, f.Port);
  };
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    ini = TempPath(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini";
    std::remove(ini.c_str());
    module.SetConfigImage(ImageOf(*ModuleConfig()));
    module.WriteEEPROM(kRestartsPerDayAddress, "\x04");
  }
  void TearDown() override {
    forms.reset();
    line.Stop();
    std::remove(ini.c_str());
  }
  // The program's windows on the module behind a pseudo-terminal.
  TForm1& OpenOnPty(devsim::Device& device) {
    line.emplace(device);
    EXPECT_TRUE(line->Start());
    WriteIni(ini, line->Path());
    return Open();
  }
  TForm1& Open() {
    forms = CreateTelmontForms(ini, notifier);
    // The port opens once the event loop runs.
    QCoreApplication::processEvents();
    TForm1& f = *forms->Form1;
    f.SetFileChooser(chooser);
    f.PortReopenDelayMs = 0;
    f.Modem1.SliceMs = 5;
    f.Modem1.SecondMs = 100;
    f.Modem1.PauseMs = 5;
    return f;
  }

  struct Line {
    void emplace(devsim::Device& d) { pty = std::make_unique<devsim::PtyTransport>(d); }
    devsim::PtyTransport* operator->() { return pty.get(); }
    void Stop() {
      if (pty) pty->Stop();
    }
    std::unique_ptr<devsim::PtyTransport> pty;
  };

  std::string ini;
  devsim::RadioModule module{7};
  Line line;
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<FixedFileChooser> chooser = std::make_shared<FixedFileChooser>("");
  std::unique_ptr<TTelmontForms> forms;
};

TEST_F(MainWindowTest, StartsWithItsWindowsNamesAndSettings) {
  WriteIni(ini, "/nonexistent/tty");
  {
    TForm1& f = Open();
    EXPECT_EQ(f.windowTitle().toStdString(), "Конфигуратор GPRS");
    EXPECT_EQ(notifier->Texts(), std::vector<std::string>{"Ошибка открытия порта"});
    // The box stays short; the log names the port and the system's reason.
    EXPECT_EQ(f.Memo1->toPlainText().toStdString(),
              "Ошибка открытия порта /nonexistent/tty: нет такого устройства");
    EXPECT_FALSE(f.Port.Active());
    for (const char* name :
         {"RxSpeedButton1", "ModemSpeedButton", "HungUpSpeedButton", "GetSchemeButton", "SetSchemeButton",
          "LoadSchemeRxSpeedButton", "SaveSchemeRxSpeedButton", "RxSpeedButton2", "RxSpeedButton4", "RxSpeedButton3",
          "SE_SerialNum", "SE_CUNetAddr", "CB_CBaudRate", "CB_Format", "SE_Rein", "SE_BytePause", "SE_RestartCout",
          "CB_IgnoreCD", "Button2", "Btn_NewConf", "Memo1", "Memo3"})
      EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
    auto& vars = *forms->ModemInitVarsForm;
    for (const char* name : {"TabControl", "ChannelCB", "SIMCardCB", "FramesVSTree", "AddVariantButton",
                             "DelVariantButton", "VarLeftButton", "VarRightButton", "AddFrameButton",
                             "DelFrameButton", "FrameUpButton", "FrameDownButton", "TemplateRzMB", "Button1"})
      EXPECT_NE(vars.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(f.CB_CBaudRate->count(), 16);
    EXPECT_FALSE(f.CB_CBaudRate->isEditable());
    EXPECT_EQ(f.CB_Format->itemText(3).toStdString(), "8N2");
    EXPECT_EQ(f.SE_Rein->value(), 900);
    EXPECT_EQ(f.Port.Settings().BaudRate(), 19200);
    EXPECT_EQ(f.Port.Settings().RTSControl(), TRTSControl::RTS_ENABLE);  // the file's default
    EXPECT_EQ(f.Device.TimeOut(), 3);
    EXPECT_EQ(f.Device.Transactions(), 1);
    EXPECT_EQ(f.Device.PacketMode, 1);
    EXPECT_NE(forms->NetNumForm, nullptr);

    // Without a configuration, write and save send and save nothing (no
    // dialog), and say why.
    notifier->Clear();
    f.SetSchemeButton->click();
    f.SaveSchemeRxSpeedButton->click();
    EXPECT_EQ(chooser->calls, 0);
    EXPECT_EQ(f.Config, nullptr);
    EXPECT_EQ(notifier->Texts(), (std::vector<std::string>{kNoConfigurationText, kNoConfigurationText}));
  }
  forms.reset();
  IniFile saved(ini);
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.ReadString("PORT_SETTINGS", "PORT", ""), "/nonexistent/tty");
  EXPECT_EQ(saved.ReadInteger("PORT_SETTINGS", "DTRCTRL", -1), 1);
  EXPECT_EQ(saved.ReadInteger("RM_SETTINGS", "TIME_OUT", -1), 3);
}

// Settings that name no port (an empty or blank "PORT="): the box as for
// any port that does not open, and the log says that no port is set.
TEST_F(MainWindowTest, NoPortInTheSettingsIsToldAsSuch) {
  for (const char* port : {"", " \t"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(port)));
    WriteIni(ini, port);
    notifier->Clear();
    TForm1& f = Open();
    EXPECT_EQ(notifier->Texts(), std::vector<std::string>{"Ошибка открытия порта"});
    EXPECT_EQ(f.Memo1->toPlainText().toStdString(), "Ошибка открытия порта: порт не указан");
    EXPECT_FALSE(f.Port.Active());
    forms.reset();
  }
}

// RTS toggling asked for on a line whose driver has no RS-485 mode (a
// pseudo-terminal): the port opens, works, and the log says so.
TEST_F(MainWindowTest, RtsToggleWithoutRs485ModeIsToldInTheLog) {
  line.emplace(module);
  ASSERT_TRUE(line->Start());
  std::ofstream(ini) << "[PORT_SETTINGS]\nPORT=" << line->Path() << "\nBAUDRATE=19200\nRTSCTRL=3\n";
  TForm1& f = Open();
  EXPECT_TRUE(f.Port.Active());
  EXPECT_TRUE(notifier->Texts().empty());
  const std::string log = f.Memo1->toPlainText().toStdString();
  EXPECT_NE(log.find("Порт " + line->Path() + ": переключение RTS при передаче недоступно"), std::string::npos) << log;
}

TEST_F(MainWindowTest, ReadFillsTheFieldsAndWriteReachesTheModule) {
  TForm1& f = OpenOnPty(module);
  ASSERT_TRUE(f.Port.Active()) << (notifier->Texts().empty() ? "" : notifier->Texts().front());
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr) << f.Memo1->toPlainText().toStdString();
  EXPECT_EQ(f.SE_SerialNum->value(), 1234);
  EXPECT_EQ(f.SE_CUNetAddr->value(), 33);
  EXPECT_EQ(f.CB_CBaudRate->currentIndex(), 5);
  EXPECT_EQ(f.CB_Format->currentIndex(), 2);
  EXPECT_EQ(f.SE_Rein->value(), 600);
  EXPECT_EQ(f.SE_BytePause->value(), 7);
  EXPECT_TRUE(f.CB_IgnoreCD->isChecked());
  EXPECT_EQ(f.SE_RestartCout->value(), 4);  // the raw EEPROM byte
  EXPECT_TRUE(f.Memo1->toPlainText().contains("Чтение конфигурации"));

  f.SE_CUNetAddr->setValue(77);
  f.CB_CBaudRate->setCurrentIndex(1);
  f.SE_RestartCout->setValue(9);
  f.SetSchemeButton->click();
  ASSERT_TRUE(PumpUntil([&] { return module.Restarts() == 1; }));
  auto stored = StoredConfig(module);
  EXPECT_EQ(stored->GetUart()->GetNetAddress(), 77);
  EXPECT_EQ(stored->GetUart()->GetUartByte(), 0x21);
  EXPECT_EQ(stored->GetModemSettings()->GetRestartsPerDay(), 9);
  EXPECT_EQ(stored->GetUser()->GetUserText(), "site 12");
  EXPECT_EQ(stored->GetGPRS()->GetParams(), std::string("\x00\x58\x02\x07\x01\x99", 6));
  EXPECT_EQ(module.ReadEEPROM(kRestartsPerDayAddress, 1), "\x09");
  EXPECT_TRUE(notifier->Texts().empty());

  // After "Очистка" the fields stay, and the next write sends what they
  // show and nothing else.
  f.Btn_NewConf->click();
  EXPECT_EQ(f.SE_CUNetAddr->value(), 77);
  f.SetSchemeButton->click();
  ASSERT_TRUE(PumpUntil([&] { return module.Restarts() == 2; }));
  stored = StoredConfig(module);
  EXPECT_EQ(stored->GetUart()->GetNetAddress(), 77);
  EXPECT_EQ(stored->GetUart()->GetSerialNumber(), 1234);
  EXPECT_EQ(stored->GetModemSettings()->GetRestartsPerDay(), 9);
  EXPECT_EQ(stored->GetUser()->GetUserText(), "");
  // Bytes 0-4 from the fields; the rest as a new configuration gives them.
  const std::string params = stored->GetGPRS()->GetParams();
  EXPECT_EQ(params.substr(0, 5), std::string("\x00\x58\x02\x07\x01", 5));
  EXPECT_EQ(params.substr(5), kRMDefaultGPRS.substr(std::min<size_t>(5, kRMDefaultGPRS.size())));
  EXPECT_FALSE(stored->GetRoot()->SectionExists(7));
}

// A write sends the window's fields: a configuration read whole comes back
// as it was read but for the items they stand for (items 1-3 of section 1,
// the restarts per day of section 2, the section-6 item), which go with the
// window's values and are added where the image lacks them.
TEST_F(MainWindowTest, AWholeImageComesBackAsReadWithTheFieldsItemsAdded) {
  auto bare = CreateRMConfig(NewFERootSection());
  bare->GetUser()->SetUserText("site 12");
  bare->GetRMNET()->SetWord2(321);
  const struct {
    const char* name;
    std::string image;
    const char* restarts;  // the EEPROM byte
    std::string after;     // empty: the image itself
  } cases[] = {
      {"every item there", ImageOf(*ModuleConfig()), "\x02", ""},
      {"items missing", ImageOf(*bare), "\x04",
       "0={\n10=s:73697465203132\n}\n1={\n1=b:04\n2=b:01\n3=w:0000\n}\n2={\n1=b:04\n}\n3={\n2=w:4101\n}\n"
       "6={\n1=s:000000000000000000FF\n}\n"},
  };
  TForm1& f = OpenOnPty(module);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    module.SetConfigImage(c.image);
    module.WriteEEPROM(kRestartsPerDayAddress, c.restarts);
    const int restarts = module.Restarts();
    f.GetSchemeButton->click();
    ASSERT_NE(f.Config, nullptr);
    ASSERT_TRUE(f.ConfigWhole);
    f.SetSchemeButton->click();
    ASSERT_TRUE(PumpUntil([&] { return module.Restarts() == restarts + 1; }));
    if (c.after.empty()) {
      EXPECT_EQ(module.ConfigImage(), c.image);
      continue;
    }
    std::shared_ptr<IFERootSection> stored;
    ASSERT_TRUE(LoadFERootSectionChecked(module.ConfigImage(), stored));
    EXPECT_EQ(test::Dump(*stored), c.after);
    auto written = CreateRMConfig(stored);
    EXPECT_EQ(ConfigToFields(*written), f.FormFields());
  }
  EXPECT_TRUE(notifier->Texts().empty());
}

TEST_F(MainWindowTest, ReadOverTcpFillsTheFields) {
  devsim::TcpTransport tcp(module);
  WriteIni(ini, "tcp:\\\\127.0.0.1:" + std::to_string(tcp.Port()));
  TForm1& f = Open();
  ASSERT_TRUE(f.Port.Active());
  EXPECT_EQ(f.Port.Mode(), TSocketPort::TMode::Tcp);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr) << f.Memo1->toPlainText().toStdString();
  EXPECT_EQ(f.SE_SerialNum->value(), 1234);
  EXPECT_EQ(f.SE_RestartCout->value(), 4);
  forms.reset();
  tcp.Stop();
}

// "Тест" on a module that refuses EEPROM reads reads the version, and the
// log tells the short read between its version requests as what it is: the
// check read refused and the version read going on, never the refusal
// alone, which would read as a failure between two OKs. Where the version
// request itself is refused, the refusal stands as it is and "Ошибка связи"
// is told; a module that reads EEPROM gives no such line.
TEST_F(MainWindowTest, TheLinkTestTellsARefusedCheckReadAsWhatItIs) {
  struct Case {
    const char* name;
    std::optional<uint8_t> refuseEEPROMReads;
    std::optional<uint8_t> everyAnswer;  // the result byte of every answer
    std::string refusal;                 // the module's reason, as the log tells it
    bool versionRead;
  };
  const Case cases[] = {
      {"EEPROM reads refused: access denied", 80, std::nullopt, "Доступ запрещен", true},
      {"EEPROM reads refused: not supported", 81, std::nullopt, "Операция не поддерживается", true},
      {"a module that reads EEPROM", std::nullopt, std::nullopt, "", true},
      {"the version request refused", std::nullopt, 80, "Доступ запрещен", false},
  };
  constexpr int kPresses = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devsim::RadioModule::Faults faults;
    faults.refuseEEPROMReads = c.refuseEEPROMReads;
    faults.status = c.everyAnswer;
    module.SetFaults(faults);
    TForm1& f = OpenOnPty(module);
    // A refused version request may leave its own answer owed, which the
    // next press waits for.
    f.Device.SetTimeOutMs(500);
    notifier->Clear();
    f.Memo1->clear();
    for (int i = 0; i < kPresses; ++i) f.RxSpeedButton2->click();
    const QStringList lines = f.Memo1->toPlainText().split('\n');
    const QString told = QString::fromStdString("Проверочное чтение памяти отклонено модулем (" + c.refusal +
                                                "); чтение версии продолжается");
    const std::string log = f.Memo1->toPlainText().toStdString();
    if (c.versionRead) {
      EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
      EXPECT_GE(lines.count("OK"), 2 * kPresses) << log;
      if (!c.refusal.empty()) {
        EXPECT_FALSE(lines.contains(QString::fromStdString(c.refusal))) << log;
        EXPECT_GE(lines.count(told), kPresses) << log;
      } else {
        EXPECT_FALSE(f.Memo1->toPlainText().contains("Проверочное чтение")) << log;
      }
    } else {
      // Each press fails on a version request's refusal, told as it is (a
      // short read before it, refused too, lets the read go on to it).
      EXPECT_EQ(notifier->Texts(), std::vector<std::string>(kPresses, "Ошибка связи"));
      EXPECT_EQ(lines.count(QString::fromStdString(c.refusal)), kPresses) << log;
    }
    forms.reset();
    line.Stop();
    module.SetFaults({});
  }
}

TEST_F(MainWindowTest, PortDialogMovesToAnotherLineAndTheLinkTestSaysSo) {
  TForm1& f = OpenOnPty(module);
  f.RxSpeedButton2->click();  // the link test: quiet when the module answers
  EXPECT_TRUE(notifier->Texts().empty());

  devsim::RadioModule other(2);
  auto c = ModuleConfig();
  c->GetUart()->SetSerialNumber(999);
  other.SetConfigImage(ImageOf(*c));
  devsim::TcpTransport tcp(other);
  const std::string name = "tcp:\\\\127.0.0.1:" + std::to_string(tcp.Port());
  f.ExecDialog = [&](QDialog* d) {
    auto* dialog = qobject_cast<TPortConfigForm*>(d);
    EXPECT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->TimeOutSE->value(), 3);
    dialog->PortComboBox->setEditText(QString::fromStdString(name));
    dialog->TimeOutSE->setValue(4);
    dialog->setResult(QDialog::Rejected);
    dialog->accept();
    return dialog->result();
  };
  f.RxSpeedButton1->click();
  EXPECT_EQ(f.Device.TimeOut(), 4);
  ASSERT_EQ(f.Port.Mode(), TSocketPort::TMode::Tcp);
  f.GetSchemeButton->click();
  EXPECT_EQ(f.SE_SerialNum->value(), 999);

  // The terminal's "Порт" opens the same dialog.
  f.ExecDialog = [&](QDialog* d) {
    auto* dialog = qobject_cast<TPortConfigForm*>(d);
    dialog->PortComboBox->setEditText("/nonexistent/tty");
    dialog->setResult(QDialog::Rejected);
    dialog->accept();
    return dialog->result();
  };
  forms->TermForm->PortButton->click();
  EXPECT_FALSE(f.Port.Active());
  EXPECT_EQ(notifier->Texts(), std::vector<std::string>{"Ошибка открытия порта"});
  f.Device.SetTimeOutMs(200);
  f.RxSpeedButton2->click();
  EXPECT_EQ(notifier->Texts().back(), "Ошибка связи");
  forms.reset();
  tcp.Stop();
  IniFile saved(ini);
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.ReadString("PORT_SETTINGS", "PORT", ""), "/nonexistent/tty");
}

// A read that fails says why, and leaves no configuration: the fields keep
// what they showed, but the configuration they came from (another module's,
// perhaps) is gone.
TEST_F(MainWindowTest, AFailedReadLeavesNoConfigurationAndTellsWhy) {
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  f.Device.SetTimeOutMs(600);
  devsim::RadioModule::Faults silent;
  silent.silent = 100;
  module.SetFaults(silent);
  // While the request waits, every button is off and a click does nothing.
  bool sawDisabled = false;
  QTimer::singleShot(150, [&] {
    sawDisabled = !f.GetSchemeButton->isEnabled() && !f.SetSchemeButton->isEnabled() && !f.Button2->isEnabled();
    f.SetSchemeButton->click();
  });
  f.GetSchemeButton->click();
  EXPECT_TRUE(sawDisabled);
  EXPECT_TRUE(f.GetSchemeButton->isEnabled());
  EXPECT_EQ(f.Config, nullptr);
  EXPECT_EQ(f.SE_SerialNum->value(), 1234);
  ASSERT_EQ(notifier->Texts().size(), 1u);
  EXPECT_NE(notifier->Texts()[0].find("нет ответа"), std::string::npos) << notifier->Texts()[0];
  EXPECT_GT(f.Memo3->blockCount(), 2);
  // Each read's lines begin with its caption.
  EXPECT_TRUE(f.Memo3->toPlainText().startsWith(QString::fromUtf8(kReadConfigurationCaption) + "\nRC:0/1  W:"))
      << f.Memo3->toPlainText().toStdString();
  EXPECT_EQ(module.Restarts(), 0);  // the click during the wait wrote nothing

  // Two lines every 100 ms of a long wait: the memo keeps only the last ones.
  TExtWaitProcParams step;
  step.Attempts = 1;
  step.TimeOut = 25000;
  for (int i = 0; i < 3 * kWaitLogLines; ++i) {
    step.Left = step.TimeOut - 100 * i;
    f.Device.ExternalWaitProc2(&f.Device, step);
  }
  EXPECT_LE(f.Memo3->blockCount(), kWaitLogLines);
  EXPECT_TRUE(f.Memo3->toPlainText().endsWith("RC:0/1"));
}

// Once a read from the module or a load from a file has failed, there is no
// configuration: "Запись в устройство" sends no frame and "Запись в файл"
// opens no dialog and saves nothing, and both say why: the configuration
// read earlier is one module's, and the port may reach another by now.
TEST_F(MainWindowTest, AfterAFailedReadOrLoadNothingIsWrittenAndTheWindowSaysWhy) {
  const std::string firmware = TempPath("firmware.fw");
  std::ofstream(firmware, std::ios::binary) << std::string(32768, '\xEE') << "\x01\x02\x03\x04";
  const std::string saved = TempPath("after-failure.map");
  struct Case {
    const char* name;
    std::function<void(TForm1&)> fail;
  };
  const Case cases[] = {
      {"the read misses a frame",
       [this](TForm1& f) {
         devsim::RadioModule::Faults missed;
         missed.silent = 1;
         module.SetFaults(missed);
         f.GetSchemeButton->click();
         module.SetFaults({});
       }},
      {"a firmware file is loaded",
       [&](TForm1& f) {
         *chooser = FixedFileChooser(firmware);
         f.LoadSchemeRxSpeedButton->click();
       }},
  };
  TForm1& f = OpenOnPty(module);
  f.Device.SetTimeOutMs(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.GetSchemeButton->click();
    ASSERT_NE(f.Config, nullptr);
    ASSERT_EQ(f.SE_SerialNum->value(), 1234);
    notifier->Clear();
    c.fail(f);
    EXPECT_EQ(f.Config, nullptr);
    EXPECT_EQ(f.SE_SerialNum->value(), 1234);  // the fields keep their values
    ASSERT_EQ(notifier->Texts().size(), 1u);   // the failure, said once

    std::vector<std::string> sent;
    TDeviceListener sends;
    sends.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string& request) { sent.push_back(request); };
    sends.SetDevice(&f.Device);
    module.ClearRequests();
    const int restarts = module.Restarts();
    *chooser = FixedFileChooser(saved);
    const int dialogs = chooser->calls;
    f.Memo1->clear();
    f.SetSchemeButton->click();
    f.SaveSchemeRxSpeedButton->click();
    sends.SetDevice(nullptr);
    EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
    EXPECT_TRUE(module.Requests().empty());
    EXPECT_EQ(module.Restarts(), restarts);
    EXPECT_EQ(chooser->calls, dialogs);
    EXPECT_NE(::access(saved.c_str(), F_OK), 0);
    EXPECT_EQ(notifier->Texts(),
              (std::vector<std::string>{notifier->Texts()[0], kNoConfigurationText, kNoConfigurationText}));
    EXPECT_EQ(f.Memo1->toPlainText().toStdString(),
              std::string(kNoConfigurationText) + "\n" + kNoConfigurationText);
  }
  // A cancelled load changes nothing: the configuration read stays.
  f.GetSchemeButton->click();
  const auto read = f.Config;
  ASSERT_NE(read, nullptr);
  *chooser = FixedFileChooser("");
  f.LoadSchemeRxSpeedButton->click();
  EXPECT_EQ(f.Config, read);
  std::remove(firmware.c_str());
}

// The waits before a request's first frame (for answers earlier frames still
// owe, then for a quiet line) show in the wait-progress log as a request's
// wait does: the caption of the operation that was started first, although
// the device has opened nothing yet, then what it waits for and how long at
// most. Here a link test's frame goes unanswered, and each operation after
// it waits.
TEST_F(MainWindowTest, TheWaitsBeforeAnOperationsFirstFrameShowWithItsCaption) {
  struct Case {
    const char* caption;
    QToolButton* TForm1::*button;
  };
  const Case cases[] = {
      {kReadConfigurationCaption, &TForm1::GetSchemeButton},
      {kReadVersionCaption, &TForm1::RxSpeedButton2},
      {kWriteConfigurationCaption, &TForm1::SetSchemeButton},
  };
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  f.Device.SetTimeOutMs(500);
  const QRegularExpression owed(QString::fromUtf8("^Ожидание ответов на прежние запросы: \\d+\\.\\d с, не более \\d+\\.\\d с$"));
  const QRegularExpression quiet(QString::fromUtf8("^Ожидание тишины на линии: \\d+\\.\\d с, не более \\d+\\.\\d с$"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    devsim::RadioModule::Faults missed;
    missed.silent = 1;
    module.SetFaults(missed);
    notifier->Clear();
    f.RxSpeedButton2->click();
    ASSERT_EQ(notifier->Texts(), std::vector<std::string>{"Ошибка связи"});
    module.SetFaults({});
    // The lines this operation adds, as they come.
    QStringList lines;
    const auto connection = QObject::connect(f.Memo3, &QPlainTextEdit::textChanged, &f, [&] {
      lines.push_back(f.Memo3->document()->lastBlock().text());
    });
    (f.*c.button)->click();
    QObject::disconnect(connection);
    EXPECT_TRUE(notifier->Texts().size() == 1u) << ::testing::PrintToString(notifier->Texts());
    const std::string all = lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].toStdString(), c.caption) << all;
    EXPECT_EQ(lines.count(QString::fromUtf8(c.caption)), 1) << all;
    // Before the first frame: owed answers, then a quiet line; then the
    // first request's own wait. (Later requests may wait for the line too.)
    qsizetype i = 1;
    const qsizetype firstOwed = i;
    while (i < lines.size() && owed.match(lines[i]).hasMatch()) ++i;
    const qsizetype firstQuiet = i;
    while (i < lines.size() && quiet.match(lines[i]).hasMatch()) ++i;
    EXPECT_GT(firstQuiet, firstOwed) << all;
    EXPECT_GT(i, firstQuiet) << all;
    ASSERT_LT(i, lines.size()) << all;
    EXPECT_TRUE(lines[i].startsWith("RC:0/1  W:")) << all;
  }
  EXPECT_TRUE(PumpUntil([&] { return module.Restarts() == 1; }));  // the write went on to its end
}

TEST_F(MainWindowTest, AConfigurationNotReadWholeIsToldAndWrittenOnlyWhenConfirmed) {
  // The module's image carries an item of a type this program skips; its
  // restarts byte agrees with the image (which has none: 1).
  module.SetConfigImage(test::ImageWithSkippedItem());
  module.WriteEEPROM(kRestartsPerDayAddress, "\x01");
  TForm1& f = OpenOnPty(module);
  ASSERT_TRUE(notifier->Texts().empty());
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  EXPECT_FALSE(f.ConfigWhole);
  EXPECT_EQ(f.Config->GetUser()->GetUserText(), "AB");
  ASSERT_TRUE(NamesWhatWasSkipped(notifier->Texts(), "параметр 11 раздела 0 (текст пользователя)"))
      << ::testing::PrintToString(notifier->Texts());
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(notifier->Texts()[0])));

  // Writing it back asks first, No being the default; No writes nothing.
  const std::string before = module.ConfigImage();
  notifier->Answer = [](const std::string&, unsigned flags) { return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK; };
  f.SetSchemeButton->click();
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_EQ(notifier->Texts()[1], kWritePartialQuestion);
  EXPECT_EQ(notifier->Flags()[1], MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  EXPECT_EQ(module.ConfigImage(), before);

  // Saving to a file asks nothing, but says what the file lacks, in a box
  // and in the log. The file holds the image as the module sent it, so it
  // reads as partially again.
  const std::string path = TempPath("partial.map");
  *chooser = FixedFileChooser(path);
  f.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 3u);
  EXPECT_EQ(notifier->Texts()[2],
            PartialSaveText(path, "из устройства", {{"параметр 11 раздела 0 (текст пользователя)"}, {}}));
  EXPECT_EQ(notifier->Flags()[2], MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(notifier->Texts()[2])));
  std::shared_ptr<IRMConfig> fromFile;
  std::string error;
  bool whole = true;
  ASSERT_TRUE(LoadMapFile(path, fromFile, error, &whole)) << error;
  EXPECT_FALSE(whole);
  {
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              test::ImageWithSkippedItem());
  }

  // Yes writes what was read.
  notifier->Answer = [](const std::string&, unsigned flags) { return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK; };
  f.SetSchemeButton->click();
  EXPECT_EQ(notifier->Texts().size(), 4u);
  EXPECT_EQ(StoredConfig(module)->GetUser()->GetUserText(), "AB");
  // Once written, the module holds it: a second write asks nothing, and a
  // save has nothing to tell.
  EXPECT_TRUE(f.ConfigWhole);
  f.SetSchemeButton->click();
  f.SaveSchemeRxSpeedButton->click();
  EXPECT_EQ(notifier->Texts().size(), 4u);

  // A whole configuration (a new one, or one loaded whole) is written at once.
  notifier->Clear();
  f.Btn_NewConfClick();
  EXPECT_TRUE(f.ConfigWhole);
  f.SetSchemeButton->click();
  EXPECT_TRUE(notifier->Texts().empty());

  // A file not read whole is told the same way, and so is its save.
  std::ofstream(path, std::ios::binary) << test::ImageWithSkippedItem();
  f.LoadSchemeRxSpeedButton->click();
  EXPECT_FALSE(f.ConfigWhole);
  EXPECT_TRUE(NamesWhatWasSkipped(notifier->Texts(), "параметр 11 раздела 0 (текст пользователя)"))
      << ::testing::PrintToString(notifier->Texts());
  const std::string copy = TempPath("partial-copy.map");
  *chooser = FixedFileChooser(copy);
  f.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_EQ(notifier->Texts()[1],
            PartialSaveText(copy, "из файла " + path, {{"параметр 11 раздела 0 (текст пользователя)"}, {}}));
  std::remove(path.c_str());
  std::remove(copy.c_str());
}

// An image that gives an id twice is read whole but for the earlier entry:
// the box says which id is given twice and that the later entry was read,
// not that part of the image was not understood; the write asks in the
// same words and drops the earlier entry, and a save keeps the image as
// read and says so.
TEST_F(MainWindowTest, AnImageThatGivesAnIdTwiceIsToldSoAndWrittenWithTheLaterEntry) {
  // The network address is given as 5, then as 33.
  const std::string image = test::RootWith({{1, test::UartWithAddressTwice()}});
  module.SetConfigImage(image);
  module.WriteEEPROM(kRestartsPerDayAddress, "\x01");  // as a load of the image shows them
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  EXPECT_FALSE(f.ConfigWhole);
  EXPECT_EQ(f.SE_CUNetAddr->value(), 33);
  EXPECT_EQ(f.SE_SerialNum->value(), 1234);
  const std::string told =
      "Конфигурация прочитана, но в образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний. "
      "Запись такой конфигурации в устройство не сохранит более ранний.";
  ASSERT_EQ(notifier->Texts(), std::vector<std::string>{told});
  EXPECT_EQ(notifier->Flags()[0], MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(told)));

  // The write asks first; "Нет" writes nothing.
  notifier->Answer = [](const std::string&, unsigned flags) { return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK; };
  f.SetSchemeButton->click();
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_EQ(notifier->Texts()[1],
            "В прочитанном образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний. Запись в "
            "устройство не сохранит более ранний. Записать?");
  EXPECT_EQ(notifier->Flags()[1], MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  EXPECT_EQ(module.ConfigImage(), image);

  // The save keeps both entries, as the module holds them.
  const std::string path = TempPath("twice.map");
  *chooser = FixedFileChooser(path);
  f.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 3u);
  EXPECT_EQ(notifier->Texts()[2],
            "Файл " + path +
                " записан. В образе, прочитанном из устройства, параметр 2 раздела 1 (UART) указан дважды, "
                "прочитан последний. Файл хранит образ таким, каким он был прочитан, вместе с более ранним: его "
                "чтение снова предупредит об этом, а запись в устройство спросит подтверждения.");
  EXPECT_EQ(FileBytes(path), image);

  // Loaded again, the file is told as the module's image was.
  f.LoadSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 4u);
  EXPECT_EQ(notifier->Texts()[3], told);

  // "Да" writes what was read: the module keeps the later address only.
  notifier->Answer = [](const std::string&, unsigned flags) { return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK; };
  f.SetSchemeButton->click();
  EXPECT_EQ(notifier->Texts().size(), 5u);
  EXPECT_EQ(StoredConfig(module)->GetUart()->GetNetAddress(), 33);
  std::remove(path.c_str());
}

// A file saved from a partial read keeps what the module held: it reads as
// partially as the module did, its load warns and its write asks, and a
// refused write sends nothing.
TEST_F(MainWindowTest, AFileSavedFromAPartialReadWarnsWhenLoadedAndAsksBeforeItIsWritten) {
  const std::string damaged = ImageWithDamagedSecondVariant();
  module.SetConfigImage(damaged);
  module.WriteEEPROM(kRestartsPerDayAddress, "\x02");  // as the image holds them
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  ASSERT_TRUE(NamesWhatWasSkipped(notifier->Texts(), "раздел 8 (вариант запуска 2)"))
      << ::testing::PrintToString(notifier->Texts());
  const std::string path = TempPath("variants.map");
  *chooser = FixedFileChooser(path);
  f.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_EQ(notifier->Texts()[1], PartialSaveText(path, "из устройства", {{"раздел 8 (вариант запуска 2)"}, {}}));
  EXPECT_EQ(FileBytes(path), damaged);

  // The next session loads the file: told as the read was.
  forms.reset();
  notifier->Clear();
  TForm1& g = Open();
  *chooser = FixedFileChooser(path);
  g.LoadSchemeRxSpeedButton->click();
  ASSERT_NE(g.Config, nullptr);
  EXPECT_FALSE(g.ConfigWhole);
  EXPECT_TRUE(NamesWhatWasSkipped(notifier->Texts(), "раздел 8 (вариант запуска 2)"))
      << ::testing::PrintToString(notifier->Texts());
  EXPECT_EQ(g.SE_SerialNum->value(), 1234);

  // Its write asks; "Нет" sends nothing at all.
  module.ClearRequests();
  notifier->Answer = [](const std::string&, unsigned flags) { return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK; };
  g.SetSchemeButton->click();
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_EQ(notifier->Texts()[1], kWritePartialQuestion);
  EXPECT_TRUE(module.Requests().empty());
  EXPECT_EQ(module.ConfigImage(), damaged);

  // Changed after the load, it cannot go into a file with the image as it
  // was read: the save asks first, and "Нет" writes no file.
  g.SE_CUNetAddr->setValue(99);
  const std::string changed = TempPath("variants-changed.map");
  *chooser = FixedFileChooser(changed);
  g.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 3u);
  EXPECT_EQ(notifier->Texts()[2], PartialSaveChangedQuestion("из файла " + path, {{"раздел 8 (вариант запуска 2)"}, {}}));
  EXPECT_EQ(notifier->Flags()[2], MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  EXPECT_NE(::access(changed.c_str(), F_OK), 0);
  // "Да" writes the image as it was read, without the change; the log says
  // what the file lacks.
  notifier->Answer = [](const std::string&, unsigned) { return IDYES; };
  g.SaveSchemeRxSpeedButton->click();
  EXPECT_EQ(notifier->Texts().size(), 4u);
  EXPECT_EQ(FileBytes(changed), damaged);
  EXPECT_TRUE(g.Memo1->toPlainText().contains(QString::fromStdString(
      PartialSaveText(changed, "из файла " + path, {{"раздел 8 (вариант запуска 2)"}, {}}))));
  EXPECT_EQ(g.SE_CUNetAddr->value(), 99);  // the window keeps the change
  std::remove(path.c_str());
  std::remove(changed.c_str());
}

// The restarts per day a module read shows come from the EEPROM byte, not
// from the image; a partial read is saved as its image, which holds other
// restarts: the save asks, as it does for an edit, and "Да" saves what the
// question said.
TEST_F(MainWindowTest, APartialSaveAsksWhenTheRestartsShownAreNotTheImages) {
  const std::string damaged = ImageWithDamagedSecondVariant();  // restarts 2
  module.SetConfigImage(damaged);
  module.WriteEEPROM(kRestartsPerDayAddress, "\x05");
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  ASSERT_EQ(f.SE_RestartCout->value(), 5);
  ASSERT_EQ(notifier->Texts().size(), 1u);
  ASSERT_EQ(notifier->Texts()[0].rfind(kConfigNotWholeText, 0), 0u) << notifier->Texts()[0];
  const TSkippedParts parts{{"раздел 8 (вариант запуска 2)"}, {}};
  const std::string question = PartialSaveQuestion("из устройства", parts, false, 5, 2);
  ASSERT_FALSE(question.empty());

  const std::string path = TempPath("restarts.map");
  *chooser = FixedFileChooser(path);
  notifier->Answer = [](const std::string&, unsigned flags) { return (flags & 0x0F) == MB_YESNO ? IDNO : IDOK; };
  f.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_EQ(notifier->Texts()[1], question);
  EXPECT_EQ(notifier->Flags()[1], MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);

  notifier->Answer = [](const std::string&, unsigned) { return IDYES; };
  f.SaveSchemeRxSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 3u);
  EXPECT_EQ(notifier->Texts()[2], question);
  EXPECT_EQ(FileBytes(path), damaged);
  EXPECT_TRUE(f.Memo1->toPlainText().contains(
      QString::fromStdString(PartialSaveText(path, "из устройства", parts))));
  // Loaded, the file shows what the question said it keeps.
  f.LoadSchemeRxSpeedButton->click();
  EXPECT_EQ(f.SE_RestartCout->value(), 2);
  std::remove(path.c_str());
}

// A restarts-per-day byte the field cannot show is told in the log when
// read, from the module or a file: the value read and the value shown.
TEST_F(MainWindowTest, RestartsPerDayBeyondTheFieldAreToldWhenRead) {
  module.WriteEEPROM(kRestartsPerDayAddress, "\xA0");  // 160
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  EXPECT_EQ(f.SE_RestartCout->value(), 24);
  const std::string fromModule = RestartsOutOfRangeText(160, "из устройства");
  EXPECT_NE(fromModule.find("160"), std::string::npos);
  EXPECT_NE(fromModule.find("показано 24"), std::string::npos);
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(fromModule)));

  auto c = ModuleConfig();
  c->GetModemSettings()->SetRestartsPerDay(25);
  const std::string path = TempPath("restarts.map");
  std::ofstream(path, std::ios::binary) << ImageOf(*c);
  *chooser = FixedFileChooser(path);
  f.LoadSchemeRxSpeedButton->click();
  EXPECT_EQ(f.SE_RestartCout->value(), 24);
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(RestartsOutOfRangeText(25, "из файла " + path))));

  // A value the field shows says nothing.
  module.WriteEEPROM(kRestartsPerDayAddress, "\x18");
  f.Memo1->clear();
  f.GetSchemeButton->click();
  EXPECT_EQ(f.SE_RestartCout->value(), 24);
  EXPECT_FALSE(f.Memo1->toPlainText().contains(QString::fromUtf8("вне диапазона")));
  EXPECT_TRUE(notifier->Texts().empty());
  std::remove(path.c_str());
}

// The log has no nesting: an action that holds others (the configuration's
// read or write and its frames) ends with the result of the frame that
// ended it, which the log shows already. Each result shows once, and a
// failure's text comes once before the summary.
TEST_F(MainWindowTest, TheLogShowsEachResultOnce) {
  struct Case {
    const char* name;
    bool write;
    bool refused;  // the module answers the first frame of the configuration area "busy"
  } cases[] = {{"read refused", false, true}, {"write refused", true, true}, {"write accepted", true, false}};
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  f.Device.SetTimeOutMs(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module.SetFaults({});
    // A refused read leaves no configuration to write.
    if (!f.Config) f.GetSchemeButton->click();
    ASSERT_NE(f.Config, nullptr);
    f.Memo1->clear();
    notifier->Clear();
    TDeviceListener busy;
    busy.OnAction = [&](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
      if (c.refused && text.rfind(MemOperationCaption(c.write ? rmOpWrite : rmOpRead), 0) == 0 &&
          text.find('"' + MemTypeName(rmMemConfig) + '"') != std::string::npos) {
        devsim::RadioModule::Faults refuse;
        refuse.status = 5;
        module.SetFaults(refuse);
      }
    };
    busy.SetDevice(&f.Device);
    (c.write ? f.SetSchemeButton : f.GetSchemeButton)->click();
    busy.SetDevice(nullptr);
    const QStringList lines = f.Memo1->toPlainText().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
      EXPECT_NE(lines[i].toStdString(), lines[i - 1].toStdString()) << "line " << i << " of\n" << f.Memo1->toPlainText().toStdString();
    if (!c.refused) {
      EXPECT_TRUE(notifier->Texts().empty());
      continue;
    }
    EXPECT_EQ(lines.count(QString::fromUtf8("заняты все ресурсы")), 1) << f.Memo1->toPlainText().toStdString();
    ASSERT_EQ(notifier->Texts().size(), 1u);
    EXPECT_NE(notifier->Texts()[0].find("заняты все ресурсы"), std::string::npos) << notifier->Texts()[0];
    EXPECT_EQ(lines.back().toStdString(), notifier->Texts()[0]);
  }
  module.SetFaults({});
}

// The configuration is written but the restarts-per-day byte is not: told
// in a box as well as in the log.
TEST_F(MainWindowTest, ARestartsByteNotWrittenAfterTheConfigurationIsToldInABox) {
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  f.Device.SetTimeOutMs(500);
  f.SE_CUNetAddr->setValue(55);
  TDeviceListener denyEeprom;
  denyEeprom.OnAction = [this](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
    if (text.rfind(MemOperationCaption(rmOpWrite), 0) == 0 && text.find(MemTypeName(rmMemPureEEPROM)) != std::string::npos) {
      devsim::RadioModule::Faults denied;
      denied.status = 80;
      module.SetFaults(denied);
    }
  };
  denyEeprom.SetDevice(&f.Device);
  f.SetSchemeButton->click();
  denyEeprom.SetDevice(nullptr);
  module.SetFaults({});
  EXPECT_EQ(StoredConfig(module)->GetUart()->GetNetAddress(), 55);
  ASSERT_EQ(notifier->Texts().size(), 1u);
  const std::string text = notifier->Texts()[0];
  EXPECT_EQ(text.rfind("Конфигурация записана, но не удалось записать количество рестартов за сутки: ", 0), 0u) << text;
  EXPECT_NE(text.find("Доступ запрещен"), std::string::npos) << text;
  EXPECT_EQ(notifier->Flags()[0], MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(text)));
}

// A settings file that cannot be read (here a FIFO under its name) is told
// once, in the log, and no window saves over it, even once it reads.
TEST_F(MainWindowTest, AnUnreadableSettingsFileIsToldOnceAndNotSavedOver) {
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  TForm1& f = Open();
  EXPECT_TRUE(f.SettingsUnreadable());
  const QString text = f.Memo1->toPlainText();
  const QString told = QString::fromUtf8("Файл настроек не прочитан и не будет перезаписан: ");
  EXPECT_EQ(text.count(told), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(told + QString::fromStdString(ini + ": это не обычный файл"))) << text.toStdString();
  // The file becomes readable while the program runs; its settings were
  // never taken, so they are not replaced by the program's defaults.
  std::remove(ini.c_str());
  const std::string kept = "[PORT_SETTINGS]\nPORT=/dev/kept\n";
  std::ofstream(ini) << kept;
  forms->TermForm->show();
  forms->TermForm->close();
  forms.reset();
  std::ifstream in(ini);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), kept);
}

// Where the user's own settings file does not exist yet, the one prepared
// beside the program is read (its port opens and answers); the user's file
// is written when the program ends, and the prepared one stays as it was.
TEST_F(MainWindowTest, PreparedSettingsBesideTheProgramAreReadWhileTheUsersOwnAreMissing) {
  line.emplace(module);
  ASSERT_TRUE(line->Start());
  const std::string beside = TempPath("beside-telmont.ini");
  WriteIni(beside, line->Path());
  const std::string prepared = FileBytes(beside);
  forms = CreateTelmontForms(SettingsLocation(ini, beside), notifier);
  QCoreApplication::processEvents();
  TForm1& f = *forms->Form1;
  EXPECT_TRUE(f.Port.Active()) << f.Memo1->toPlainText().toStdString();
  f.GetSchemeButton->click();
  EXPECT_NE(f.Config, nullptr) << f.Memo1->toPlainText().toStdString();
  EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
  forms.reset();
  EXPECT_EQ(FileBytes(beside), prepared);
  EXPECT_EQ(IniFile(ini).ReadString("PORT_SETTINGS", "PORT", ""), line->Path());
  std::remove(beside.c_str());
}

// Where the user's own settings file does not exist yet and the one prepared
// beside the program cannot be read (no access, a FIFO, too large, a folder,
// a loop of links, a name too long, a link to nothing), the program starts
// from its defaults, says so in the log with both files and how the
// prepared one is taken again, and keeps the user's settings in their own
// file (the terminal's too): the next start takes them from there. The
// prepared one stays as it was.
TEST_F(MainWindowTest, AnUnreadablePreparedSettingsFileLeavesTheUsersOwnSettingsKept) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const std::string beside = dir / "telmont.ini";
  const std::string gone = dir / "share/telmont.ini";
  const std::string prepared = "[PORT_SETTINGS]\nPORT=/dev/prepared\n";
  ini = dir / "config/telmont.ini";
  struct Case {
    const char* what;
    std::string path;  // the prepared file's
    std::function<void()> make;
    std::string reason;
    bool asRoot;  // root can read it
  };
  const Case cases[] = {
      {"no access", beside,
       [&] {
         std::ofstream(beside) << prepared;
         ASSERT_EQ(::chmod(beside.c_str(), 0), 0);
       },
       "нет прав доступа", false},
      {"a FIFO", beside, [&] { ASSERT_EQ(::mkfifo(beside.c_str(), 0644), 0); }, "это не обычный файл", true},
      {"too large", beside,
       [&] {
         std::ofstream(beside) << prepared;
         ASSERT_EQ(::truncate(beside.c_str(), kMaxSettingsFile + 1), 0);
       },
       "файл слишком велик", true},
      {"a folder", beside,
       [&] {
         ASSERT_EQ(::mkdir(beside.c_str(), 0755), 0);
         std::ofstream(beside + "/keep") << prepared;
       },
       "это не обычный файл", true},
      {"a loop of links", beside, [&] { ASSERT_EQ(::symlink("telmont.ini", beside.c_str()), 0); },
       "символические ссылки в пути ведут по кругу", true},
      // Beside a program whose name of 252 bytes a folder takes.
      {"a name too long", dir / (std::string(252, 'n') + ".ini"), [] {}, "слишком длинное имя файла", true},
      {"a link to nothing", beside, [&] { ASSERT_EQ(::symlink(gone.c_str(), beside.c_str()), 0); },
       "это символическая ссылка на " + gone + ", а такого файла нет", true},
  };
  for (const Case& c : cases) {
    if (!c.asRoot && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "config");
    fs::remove_all(beside);
    c.make();
    // What stands there (nothing where the name is too long).
    const auto kind = [](const std::string& name) {
      std::error_code ec;
      return fs::symlink_status(name, ec).type();
    };
    const fs::file_type made = kind(c.path);
    forms = CreateTelmontForms(SettingsLocation(ini, c.path), notifier);
    QCoreApplication::processEvents();
    TForm1& f = *forms->Form1;
    EXPECT_FALSE(f.SettingsUnreadable());
    EXPECT_EQ(f.Port.Settings().PortName(), "COM1");
    const QString log = f.Memo1->toPlainText();
    const QString told = QString::fromStdString(PreparedSettingsNotReadText(c.path, c.reason, ini));
    EXPECT_EQ(log.count(told), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromUtf8("не будет перезаписан"))) << log.toStdString();
    notifier->Clear();  // the port COM1 cannot be opened
    f.Port.Settings().SetPortName("/dev/chosen");
    f.Device.SetTimeOut(9);
    forms->TermForm->ToSendEdit->setText("AT+CSQ");
    forms.reset();
    EXPECT_EQ(notifier->Texts(), std::vector<std::string>{});
    IniFile own(ini);
    ASSERT_TRUE(own.Load()) << own.LoadError();
    EXPECT_EQ(own.ReadString("PORT_SETTINGS", "PORT", ""), "/dev/chosen");
    EXPECT_EQ(own.ReadInteger("RM_SETTINGS", "TIME_OUT", 0), 9);
    EXPECT_EQ(own.ReadString("TermForm", "ToSendEdit.Text", ""), "AT+CSQ");
    // The prepared one is as it was made; nothing was made where a link
    // leads.
    EXPECT_EQ(kind(c.path), made);
    EXPECT_FALSE(fs::exists(dir / "share"));
    // The next start takes them, and says nothing of the prepared file.
    forms = CreateTelmontForms(SettingsLocation(ini, c.path), notifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(forms->Form1->Port.Settings().PortName(), "/dev/chosen");
    EXPECT_FALSE(forms->Form1->Memo1->toPlainText().contains(QString::fromUtf8("не прочитан")));
    forms.reset();
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"config", "telmont.ini"}));
}

// A settings file that cannot be written (here in a folder that takes no
// file, for root too) is told, naming the file, once however many windows
// fail to save into it: at the end, or when the variant editor closes.
TEST_F(MainWindowTest, AFailedSettingsSaveIsToldOnce) {
  ini = "/proc/telmont-test-settings.ini";
  for (const bool editorFirst : {false, true}) {
    SCOPED_TRACE(editorFirst ? "the variant editor saves first" : "saved at the end");
    TForm1& f = Open();
    notifier->Clear();  // the port COM1 cannot be opened
    if (editorFirst) {
      forms->ModemInitVarsForm->done(QDialog::Rejected);
      ASSERT_EQ(notifier->Texts().size(), 1u);
      EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(notifier->Texts()[0])));
    }
    forms.reset();
    ASSERT_EQ(notifier->Texts().size(), 1u) << ::testing::PrintToString(notifier->Texts());
    const std::string text = notifier->Texts()[0];
    EXPECT_EQ(text.rfind("Настройки не сохранены: ", 0), 0u) << text;
    EXPECT_NE(text.find(ini), std::string::npos) << text;
    EXPECT_EQ(notifier->Flags()[0], MB_OK | MB_ICONERROR);
  }
}

// The terminal's values saved with blanks for their line breaks are told
// through the main window's teller as the program wires it: in a box with
// the warning icon, since they were saved, with a change.
TEST_F(MainWindowTest, TheTerminalsLineBreaksNoteIsAWarning) {
  WriteIni(ini, "/nonexistent/tty");
  Open();
  forms->TermForm->ToSendEdit->setText("ATI\r\n");
  forms->TermForm->SaveMacro(3);
  notifier->Clear();  // the port cannot be opened
  forms.reset();
  EXPECT_EQ(notifier->Texts(), std::vector<std::string>{TermLineBreaksNotStoredText(ini, {"буфер отправки", "макрос 3"})});
  EXPECT_EQ(notifier->Flags(), std::vector<unsigned>{MB_OK | MB_ICONWARNING});
}

// Where no settings file can be (a file in place of its folder, a folder
// under its name, a folder name too long, a loop of symbolic links) there
// is nothing to keep, and a file made read-only is not replaced, by root
// either: the save at the end fails and says why, in a box and the log.
TEST_F(MainWindowTest, SettingsThatCannotBeSavedWhereTheyShouldBeAreToldAtTheEnd) {
  testing::TempDir dir;
  std::ofstream(dir / "file") << "";
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  const std::string kept = "[PORT_SETTINGS]\nPORT=/dev/kept\n";
  std::ofstream(dir / "readonly.ini") << kept;
  ASSERT_EQ(::chmod((dir / "readonly.ini").c_str(), 0444), 0);
  const std::string longName = dir / std::string(260, 'n');
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "file/telmont.ini", "не удалось создать файл " + dir / "file/telmont.ini" +
                                     ": часть пути — файл, а не папка"},
      {dir / "folder", "не удалось заменить файл " + dir / "folder" + ": это папка, а не файл"},
      {longName + "/telmont.ini", "не удалось создать папку " + longName + " для файла " + longName +
                                      "/telmont.ini: слишком длинное имя файла"},
      {dir / "loop/telmont.ini", "не удалось создать папку " + dir / "loop" + " для файла " + dir / "loop/telmont.ini" +
                                     ": символические ссылки в пути ведут по кругу"},
      {dir / "readonly.ini", "не удалось записать файл " + dir / "readonly.ini" +
                                 ": файл недоступен для записи (нет прав доступа)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ini = c.path;
    TForm1& f = Open();
    EXPECT_FALSE(f.SettingsUnreadable());
    EXPECT_FALSE(f.Memo1->toPlainText().contains(QString::fromUtf8("не прочитан"))) << f.Memo1->toPlainText().toStdString();
    notifier->Clear();  // the port COM1 cannot be opened
    f.Device.SetTimeOut(9);
    forms.reset();
    const std::string told = "Настройки не сохранены: " + c.reason;
    EXPECT_EQ(notifier->Texts(), std::vector<std::string>{told});
    EXPECT_EQ(notifier->Flags(), std::vector<unsigned>{MB_OK | MB_ICONERROR});
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"file", "folder", "loop", "readonly.ini"}));
  EXPECT_EQ(FileBytes(dir / "readonly.ini"), kept);
  ini = TempPath("unused.ini");
}

TEST_F(MainWindowTest, WindowPlacesFromTheSettingsFileFitTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* number : {"2147483647", "-2147483648", "0"}) {
    SCOPED_TRACE(number);
    WriteIni(ini, "/nonexistent/tty");
    {
      std::ofstream out(ini, std::ios::app);
      for (const char* section : {"TermForm", "SenderCfgForm"})
        out << "[" << section << "]\nLeft=" << number << "\nTop=" << number << "\nWidth=" << number
            << "\nHeight=" << number << "\n";
    }
    Open();
    for (QWidget* w : std::initializer_list<QWidget*>{forms->TermForm.get(), forms->ModemInitVarsForm.get()}) {
      SCOPED_TRACE(w->objectName().toStdString());
      EXPECT_TRUE(screen.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " "
                                                  << w->width() << "x" << w->height();
      EXPECT_GE(w->width(), w->minimumWidth());
      EXPECT_GE(w->height(), w->minimumHeight());
    }
    forms->TermForm->show();  // shown at that size, and painted
    PumpUntil([] { return false; }, 50);
    forms.reset();
  }
}

TEST_F(MainWindowTest, ATerminalNeverPlacedOpensBesideTheMainWindow) {
  WriteIni(ini, "/nonexistent/tty");
  TForm1& f = Open();
  f.show();
  f.RxSpeedButton3->click();
  TTermForm& term = *forms->TermForm;
  ASSERT_TRUE(term.isVisible());
  const QRect main = f.frameGeometry();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // On the screen; beside it, level with its top, where the screen has
  // room (the test screen is too narrow for that); the main window's tool
  // buttons stay clear in any case.
  EXPECT_TRUE(screen.contains(QRect(term.pos(), term.size())))
      << term.x() << "," << term.y() << " " << term.width() << "x" << term.height() << " in " << screen.x() << ","
      << screen.y() << " " << screen.width() << "x" << screen.height();
  if (screen.right() - main.right() > term.width() + 8) {
    EXPECT_GT(term.x(), main.right());
    EXPECT_EQ(term.y(), main.top());
  }
  for (const QToolButton* b : {f.RxSpeedButton1, f.ModemSpeedButton, f.RxSpeedButton3})
    EXPECT_FALSE(term.frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
        << b->objectName().toStdString();
  EXPECT_NE(term.pos(), screen.topLeft());
  // Moved by the user, it stays where it was put.
  term.hide();
  term.move(term.x() + 5, term.y() + 7);
  const QPoint moved = term.pos();
  f.RxSpeedButton3->click();
  EXPECT_EQ(term.pos(), moved);
}

// The terminal's place is stored only by a session that showed it, so a
// session that never opens it does not leave a place at the screen's corner
// for the next one.
TEST_F(MainWindowTest, TheTerminalStoresItsPlaceOnlyOnceShown) {
  auto storedPlace = [this] {
    IniFile saved(ini);
    EXPECT_TRUE(saved.Load());
    std::vector<std::string> keys;
    for (const char* key : {"Left", "Top", "Width", "Height"})
      if (saved.ValueExists("TermForm", key)) keys.push_back(key + ("=" + saved.ReadString("TermForm", key, "")));
    return keys;
  };
  WriteIni(ini, "/nonexistent/tty");
  Open();
  forms.reset();
  EXPECT_EQ(storedPlace(), std::vector<std::string>{});
  IniFile saved(ini);
  ASSERT_TRUE(saved.Load());
  EXPECT_TRUE(saved.ValueExists("TermForm", "FormatRadioGroup.ItemIndex"));  // the rest is stored

  // Shown, it keeps its place for the next session, where it leaves the
  // main window clear (the main window low enough on the test's small
  // screen for that).
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  TForm1& f = Open();
  f.show();
  f.move(screen.left(), screen.top() + 430);
  f.RxSpeedButton3->click();
  forms->TermForm->move(forms->TermForm->x() + 3, forms->TermForm->y());
  ASSERT_FALSE(forms->TermForm->frameGeometry().intersects(f.frameGeometry()));
  const QPoint moved = forms->TermForm->pos();
  forms.reset();
  EXPECT_EQ(storedPlace().size(), 4u);
  TForm1& again = Open();
  again.show();
  again.move(screen.left(), screen.top() + 430);
  again.RxSpeedButton3->click();
  EXPECT_EQ(forms->TermForm->pos(), moved);
}

// A place at the corner, as every earlier session that never showed the
// terminal stored it, is taken only where it leaves the main window clear.
TEST_F(MainWindowTest, AStoredCornerPlaceThatCoversTheMainWindowIsNotTaken) {
  for (const bool covered : {true, false}) {
    SCOPED_TRACE(covered ? "covers the main window" : "beside the main window");
    WriteIni(ini, "/nonexistent/tty");
    std::ofstream(ini, std::ios::app) << "[TermForm]\nLeft=0\nTop=0\nWidth=640\nHeight=420\n";
    TForm1& f = Open();
    f.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (!covered) f.move(screen.left(), screen.top() + 430);
    f.RxSpeedButton3->click();
    TTermForm& term = *forms->TermForm;
    const QRect placed(term.pos(), term.size());
    EXPECT_EQ(placed.topLeft() == screen.topLeft(), !covered) << placed.x() << "," << placed.y();
    // Placed anew, it leaves the main window's tool buttons clear.
    if (covered) {
      EXPECT_FALSE(term.frameGeometry().intersects(
          QRect(f.RxSpeedButton3->mapToGlobal(QPoint(0, 0)), f.RxSpeedButton3->size())));
    }
    forms.reset();
  }
}

// The main window is placed anew in each session, so a stored place beside
// it in an earlier session may cover it now: such a place is not taken, and
// the terminal opens beside the main window, clear of its tool bar. One
// that leaves the main window clear is kept.
TEST_F(MainWindowTest, AStoredTerminalPlaceIsKeptOnlyWhereItLeavesTheMainWindowClear) {
  struct Case {
    const char* name;
    int left, top;    // the stored place, from the main window's top left corner
    bool fromBottom;  // top counts from the main window's bottom edge instead
    bool kept;
  };
  // The main window at the screen's top left; the terminal 200 by 150.
  const Case cases[] = {
      {"at the screen's corner, on its tool bar", 0, 0, false, false},
      {"on its tool bar", 10, 10, false, false},
      {"over its lower edge", 40, -50, true, false},
      {"below it", 40, 20, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(ini, "/nonexistent/tty");
    TForm1& probe = Open();
    probe.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    probe.move(screen.topLeft());
    const QRect main = probe.frameGeometry();
    forms.reset();
    WriteIni(ini, "/nonexistent/tty");
    const QPoint stored(main.left() + c.left, (c.fromBottom ? main.bottom() + 1 : main.top()) + c.top);
    ASSERT_TRUE(screen.contains(QRect(stored, QSize(200, 150)))) << stored.x() << "," << stored.y();
    std::ofstream(ini, std::ios::app) << "[TermForm]\nLeft=" << stored.x() << "\nTop=" << stored.y()
                                      << "\nWidth=200\nHeight=150\n";
    TForm1& f = Open();
    f.show();
    f.move(screen.topLeft());
    ASSERT_EQ(f.frameGeometry(), main);
    f.RxSpeedButton3->click();
    TTermForm& term = *forms->TermForm;
    EXPECT_EQ(term.pos() == stored, c.kept) << term.x() << "," << term.y();
    if (!c.kept) {
      for (const QToolButton* b : {f.RxSpeedButton1, f.ModemSpeedButton, f.RxSpeedButton3})
        EXPECT_FALSE(term.frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            << b->objectName().toStdString();
    }
    forms.reset();
  }
}

bool ShownOnScreen(const QWidget& w) { return w.windowHandle() && w.windowHandle()->isExposed(); }

// Saved near the screen's right and bottom edges, the terminal and the
// variant editor open whole on the screen, frame included (the offscreen
// platform frames its windows as a window manager does), at their stored
// size.
TEST_F(MainWindowTest, WindowsSavedNearTheScreensEdgeOpenWholeOnIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const std::string section : {"TermForm", "SenderCfgForm"}) {
    SCOPED_TRACE(section);
    WriteIni(ini, "/nonexistent/tty");
    std::ofstream(ini, std::ios::app) << "[" << section << "]\nLeft=" << screen.right() - 100
                                      << "\nTop=" << screen.bottom() - 50 << "\nWidth=600\nHeight=300\n";
    TForm1& f = Open();
    f.show();
    f.move(screen.topLeft());  // clear of the terminal's stored place
    QRect frame, inner;
    auto seen = [&](const QWidget& w) {
      EXPECT_TRUE(PumpUntil([&] { return ShownOnScreen(w); }));
      frame = w.frameGeometry();
      inner = w.geometry();
    };
    if (section == "TermForm") {
      f.RxSpeedButton3->click();
      seen(*forms->TermForm);
      ASSERT_FALSE(frame.intersects(f.frameGeometry()));  // else it is placed beside the main window
    } else {
      f.ExecDialog = [&](QDialog* d) {
        d->show();
        seen(*d);
        d->reject();
        return d->result();
      };
      f.Button2->click();
    }
    ASSERT_NE(frame, inner) << "the platform gives the window no frame";
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    EXPECT_EQ(frame.bottomRight(), screen.bottomRight());
    EXPECT_EQ(inner.size(), QSize(600, 300));
    forms.reset();
  }
}

// The variant editor opens where the user left it, also in a run that
// started with no place stored (where it opens centred at first), and the
// next run opens it there too.
TEST_F(MainWindowTest, TheVariantEditorOpensWhereTheUserLeftIt) {
  WriteIni(ini, "/nonexistent/tty");
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // On the test's small screen the editor is about as wide as the screen.
  const QPoint left = screen.topLeft() + QPoint(0, 40);
  std::vector<QPoint> opened;
  // The user drags the editor at its first opening (the window manager
  // moves it, not the program), and closes it each time.
  auto execDialog = [&](QDialog* d) {
    d->show();
    EXPECT_TRUE(PumpUntil([&] { return ShownOnScreen(*d); }));
    opened.push_back(d->pos());
    if (opened.size() == 1) {
      d->windowHandle()->setFramePosition(left);
      EXPECT_TRUE(PumpUntil([&] { return d->pos() == left; }));
    }
    d->reject();
    return d->result();
  };
  TForm1& f = Open();
  f.show();
  f.ExecDialog = execDialog;
  f.Button2->click();
  f.Button2->click();
  forms.reset();
  ASSERT_EQ(opened.size(), 2u);
  ASSERT_NE(opened[0], left);
  EXPECT_EQ(opened[1], left) << opened[1].x() << "," << opened[1].y();
  IniFile saved(ini);
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(QPoint(saved.ReadInteger("SenderCfgForm", "Left", -1), saved.ReadInteger("SenderCfgForm", "Top", -1)),
            left);

  TForm1& again = Open();
  again.show();
  again.ExecDialog = execDialog;
  again.Button2->click();
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2], left) << opened[2].x() << "," << opened[2].y();
}

TEST_F(MainWindowTest, FieldsTakeTypedNumbersAndBringThemIntoRange) {
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  // Typed, and "Запись" clicked at once: the tool button leaves the focus
  // in the field, so the number is taken there.
  testing::TypeInto(*f.SE_RestartCout, "255");
  testing::TypeInto(*f.SE_CUNetAddr, "1000");
  testing::TypeInto(*f.SE_BytePause, "25");
  f.SetSchemeButton->click();
  EXPECT_EQ(f.SE_RestartCout->value(), 24);
  EXPECT_EQ(f.SE_CUNetAddr->value(), 254);
  EXPECT_EQ(f.SE_BytePause->value(), 25);
  auto stored = StoredConfig(module);
  EXPECT_EQ(stored->GetUart()->GetNetAddress(), 254);
  EXPECT_EQ(module.ReadEEPROM(kRestartsPerDayAddress, 1), std::string(1, '\x18'));
}

TEST_F(MainWindowTest, ClosingDuringAReadClosesOnceTheReadHasStopped) {
  devsim::RadioModule::Faults silent;
  silent.silent = 100;
  module.SetFaults(silent);
  TForm1& f = OpenOnPty(module);
  f.show();
  bool busyAtClose = false;
  QTimer::singleShot(100, &f, [&] {
    busyAtClose = f.Busy();
    f.close();
  });
  const auto t0 = std::chrono::steady_clock::now();
  f.GetSchemeButton->click();  // waits up to 3 s for a module that stays silent
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
  EXPECT_TRUE(busyAtClose);
  EXPECT_FALSE(f.Busy());
  // The user stopped the read: no box says it was interrupted.
  EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
  // One close was asked for, and it comes without a second one.
  EXPECT_TRUE(PumpUntil([&] { return !f.isVisible(); }, 5000));
}

// Closed while the configuration is being written, the window asks first,
// and the write goes on while the question is open: "Нет" (the default)
// lets the write end and then closes, "Да" stops it, and a write that ends
// while the question is still open closes the window with it.
TEST_F(MainWindowTest, ClosingDuringAWriteAsksWhileTheWriteGoesOn) {
  enum Answer { kNo, kYes, kNone };
  for (const Answer answer : {kNo, kYes, kNone}) {
    SCOPED_TRACE(answer == kYes ? "Да" : answer == kNo ? "Нет" : "no answer");
    const std::string before = ImageOf(*ModuleConfig());
    module.SetConfigImage(before);
    TForm1& f = OpenOnPty(module);
    f.show();
    f.GetSchemeButton->click();
    ASSERT_NE(f.Config, nullptr);
    f.SE_CUNetAddr->setValue(77);
    notifier->Clear();
    const int restarts = module.Restarts();
    // The close comes from the write's wait, as a click on the window's
    // close box would.
    QPointer<QMessageBox> question;
    QString text;
    bool defaultNo = false;
    size_t requestsAtQuestion = 0, requestsWhileOpen = 0;
    bool answeredNo = false;
    QObject::connect(f.Memo3, &QPlainTextEdit::textChanged, &f, [&] {
      if (!f.Busy()) return;
      if (!question) {
        if (text.isEmpty()) {
          f.close();
          question = f.findChild<QMessageBox*>();
          if (!question) return;
          text = question->text();
          defaultNo = question->defaultButton() == question->button(QMessageBox::No) &&
                      question->button(QMessageBox::Yes) != nullptr;
          requestsAtQuestion = module.Requests().size();
          if (answer == kYes) question->button(QMessageBox::Yes)->click();
        }
        return;
      }
      requestsWhileOpen = module.Requests().size();
      // Answered once the write has gone on under the open question.
      if (answer == kNo && requestsWhileOpen > requestsAtQuestion + 2) {
        answeredNo = true;
        question->button(QMessageBox::No)->click();
      }
    });
    f.SetSchemeButton->click();
    ASSERT_EQ(text.toStdString(), kCloseDuringWriteQuestion);
    EXPECT_TRUE(defaultNo);
    if (answer == kYes) {
      EXPECT_EQ(BytesToHexUpper(module.ConfigImage()), BytesToHexUpper(before))  // stopped before any byte went in
          << f.Memo1->toPlainText().toStdString();
    } else {
      EXPECT_GT(requestsWhileOpen, requestsAtQuestion);
      EXPECT_EQ(answeredNo, answer == kNo);
      EXPECT_EQ(StoredConfig(module)->GetUart()->GetNetAddress(), 77);
      EXPECT_TRUE(PumpUntil([&] { return module.Restarts() == restarts + 1; }));
    }
    EXPECT_TRUE(PumpUntil([&] { return !f.isVisible(); }, 5000));
    EXPECT_TRUE(question.isNull());
    EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
    forms.reset();
    line.Stop();
  }
}

// The module has been asked for its configuration after a write of it: the
// write's check, which reads the image back, has begun.
bool ReadBackBegun(const devsim::RadioModule& module) {
  constexpr uint8_t kMemoryAreaCommand = 0x40;
  bool written = false;
  for (const auto& r : module.Requests()) {
    if (r.command.size() < 3 || static_cast<uint8_t>(r.command[0]) != kMemoryAreaCommand) continue;
    const auto area = static_cast<uint8_t>(r.command[1]);
    const auto operation = static_cast<uint8_t>(r.command[2]);
    if (area != rmMemConfig && area != rmMemConfigSize) continue;
    if (operation == rmOpWrite) written = true;
    if (operation == rmOpRead && written) return true;
  }
  return false;
}

// Once every frame of the image is written, a close asks about what a stop
// there leaves undone: while the image is read back, that the write stays
// unchecked; while the restarts byte is written, that it may stay unwritten;
// while the restart waits for the line after that byte failed, that it
// failed, or that its write was answered and its read-back failed (the log
// says why before the wait), and that the restart is waiting; either way
// that the module is not restarted, and that it stays in the service mode,
// or, where it did not answer the service mode's request, that it may. A
// question opened earlier says so from the moment its stage begins. "Да"
// then stops the write, and nothing more goes out (no restart): the module
// keeps the configuration it was given, and the log tells what failed
// before the window goes.
TEST_F(MainWindowTest, ClosingAfterTheImageAsksAboutWhatAStopThereLeavesUndone) {
  enum Stage { kImage, kCheck, kRestartsByte, kRestart };
  struct Case {
    const char* name;
    Stage closedIn, answeredIn;
    std::string askedFirst;
    std::string askedAtAnswer;
    bool byteFails = false;  // the module does not answer the restarts byte's write
    std::vector<std::string> loggedAtAnswer = {};  // lines the log holds when "Да" is clicked
    std::vector<std::string> loggedAtClose = {};   // ... and once the window has gone
    bool readBackFails = false;  // the byte is written, its read-back is not answered
    bool serviceModeUnanswered = false;  // the module does not answer the service mode's request
  };
  const std::string byteFailed =
      "Конфигурация записана, но не удалось записать количество рестартов за сутки: " + rcNoAnswer.Text;
  const std::string byteUnconfirmed =
      "Конфигурация записана, но запись количества рестартов за сутки не подтвердилась: записанные байты не "
      "удалось прочитать обратно (" +
      rcNoAnswer.Text + "): " + kRMMayHoldOtherBytes;
  const std::string restartStopped =
      "Перезапуск модуля прерван: модуль не перезапущен и остался в технологическом режиме";
  const std::string restartStoppedMayStay =
      "Перезапуск модуля прерван: модуль не перезапущен и может оставаться в технологическом режиме";
  const std::string check = CloseDuringWriteQuestion(TWriteStage::Checking, true);
  const std::string finish = CloseDuringWriteQuestion(TWriteStage::Finishing, true);
  const std::string restartAfterFailure = CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteFailed, true);
  const Case cases[] = {
      {"closed during the read-back", kCheck, kCheck, check, check},
      {"closed during the write, answered during the read-back", kImage, kCheck, kCloseDuringWriteQuestion, check},
      {"closed during the restarts byte", kRestartsByte, kRestartsByte, finish, finish},
      {"closed during the read-back, answered during the restarts byte", kCheck, kRestartsByte, check, finish},
      {"closed while the restart waits after the restarts byte failed", kRestart, kRestart, restartAfterFailure,
       restartAfterFailure, true, {byteFailed}, {byteFailed, restartStopped}},
      {"closed during the restarts byte, answered while the restart waits after it failed", kRestartsByte, kRestart,
       finish, restartAfterFailure, true, {byteFailed}, {byteFailed, restartStopped}},
      {"closed while the restart waits after the restarts byte's read-back failed", kRestart, kRestart,
       CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteUnconfirmed, true),
       CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteUnconfirmed, true), false, {byteUnconfirmed},
       {byteUnconfirmed, restartStopped}, true},
      {"the service mode unanswered, closed during the write, answered during the read-back", kImage, kCheck,
       kCloseDuringWriteQuestion, CloseDuringWriteQuestion(TWriteStage::Checking, false), false, {}, {}, false, true},
      {"the service mode unanswered, closed while the restart waits after the restarts byte failed", kRestart,
       kRestart, CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteFailed, false),
       CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteFailed, false), true, {byteFailed},
       {byteFailed, restartStoppedMayStay}, false, true},
  };
  const std::string eepromRead = MemOperationCaption(rmOpRead) + " \"" + MemTypeName(rmMemPureEEPROM) + "\"";
  const std::string eepromWrite = MemOperationCaption(rmOpWrite) + " \"" + MemTypeName(rmMemPureEEPROM) + "\"";
  const auto logLines = [](const TForm1& f) {
    std::vector<std::string> lines;
    for (const QString& line : f.Memo1->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  };
  const auto holds = [](const std::vector<std::string>& log, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (std::find(log.begin(), log.end(), line) == log.end()) return false;
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module.SetConfigImage(ImageOf(*ModuleConfig()));
    TForm1& f = OpenOnPty(module);
    f.show();
    f.GetSchemeButton->click();
    ASSERT_NE(f.Config, nullptr);
    f.SE_CUNetAddr->setValue(77);
    // Another count than the module holds (4).
    f.SE_RestartCout->setValue(6);
    notifier->Clear();
    module.ClearRequests();
    const int restarts = module.Restarts();
    // The stage the write has reached, as the module and the device see it.
    bool restartsByte = false, restart = false;
    TDeviceListener watch;
    watch.OnAction = [&](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
      if (c.serviceModeUnanswered && text == "Переход в технологический режим") {
        devsim::RadioModule::Faults silent;
        silent.silent = 1;
        module.SetFaults(silent);
      }
      if (text.rfind(eepromWrite, 0) == 0) {
        restartsByte = true;
        devsim::RadioModule::Faults silent;
        silent.silent = 1;
        if (c.byteFails) module.SetFaults(silent);
      }
      if (restartsByte && c.readBackFails && text.rfind(eepromRead, 0) == 0) {
        devsim::RadioModule::Faults silent;
        silent.silent = 1;
        module.SetFaults(silent);
      }
      if (text.rfind("Restart", 0) == 0) restart = true;
    };
    bool answered = false;
    std::vector<std::string> sentAfterAnswer;
    watch.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string& request) {
      if (answered) sentAfterAnswer.push_back(request);
    };
    watch.SetDevice(&f.Device);
    const auto reached = [&](Stage stage) {
      switch (stage) {
        case kImage: return true;
        case kCheck: return ReadBackBegun(module) && !restartsByte;
        case kRestartsByte: return restartsByte && !restart;
        case kRestart: return restart;
      }
      return false;
    };
    QPointer<QMessageBox> question;
    std::string askedFirst, askedAtAnswer;
    std::vector<std::string> logAtAnswer;
    QObject::connect(f.Memo3, &QPlainTextEdit::textChanged, &f, [&] {
      if (!f.Busy() || answered) return;
      if (askedFirst.empty() && reached(c.closedIn)) {
        f.close();
        question = f.findChild<QMessageBox*>();
        if (!question) return;
        askedFirst = question->text().toStdString();
      }
      if (question && reached(c.answeredIn)) {
        askedAtAnswer = question->text().toStdString();
        logAtAnswer = logLines(f);
        answered = true;
        question->button(QMessageBox::Yes)->click();
      }
    });
    f.SetSchemeButton->click();
    watch.SetDevice(nullptr);
    module.SetFaults({});
    EXPECT_EQ(askedFirst, c.askedFirst);
    EXPECT_EQ(askedAtAnswer, c.askedAtAnswer);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(sentAfterAnswer.empty()) << ::testing::PrintToString(sentAfterAnswer);
    EXPECT_EQ(StoredConfig(module)->GetUart()->GetNetAddress(), 77) << f.Memo1->toPlainText().toStdString();
    EXPECT_EQ(module.Restarts(), restarts);
    // A module that did not answer the service mode's request may be in it
    // or not (here it is, left there by the case before), and is said to be
    // no more than that.
    if (!c.serviceModeUnanswered) {
      EXPECT_TRUE(module.InServiceMode());
    } else {
      EXPECT_NE(askedAtAnswer.find("может остаться в технологическом режиме"), std::string::npos) << askedAtAnswer;
      EXPECT_EQ(askedAtAnswer.find("и останется в технологическом режиме"), std::string::npos) << askedAtAnswer;
    }
    if (c.answeredIn == kRestart) {
      // Whether the byte went in or not, the question holds true of it.
      if (c.readBackFails) {
        EXPECT_EQ(module.ReadEEPROM(kRestartsPerDayAddress, 1), "\x06");
      }
      EXPECT_NE(askedAtAnswer.find("может остаться прежним или быть другим"), std::string::npos) << askedAtAnswer;
    }
    EXPECT_TRUE(holds(logAtAnswer, c.loggedAtAnswer)) << ::testing::PrintToString(logAtAnswer);
    EXPECT_TRUE(PumpUntil([&] { return !f.isVisible(); }, 5000));
    EXPECT_TRUE(holds(logLines(f), c.loggedAtClose)) << f.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(question.isNull());
    EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
    forms.reset();
    line.Stop();
  }
}

// The port opens once the window is up, and a connect to an address that
// does not answer keeps the window live: it can be closed, which ends the
// connect at once.
TEST_F(MainWindowTest, AConnectThatWaitsKeepsTheWindowLiveAndACloseEndsIt) {
  test::UnansweredAddress address;
  ASSERT_TRUE(address.Ready());
  WriteIni(ini, address.Name(), 30);
  forms = CreateTelmontForms(ini, notifier);
  TForm1& f = *forms->Form1;
  EXPECT_EQ(f.Port.Mode(), TSocketPort::TMode::None);  // not opened before the window shows
  f.show();
  bool liveDuringConnect = false;
  QTimer::singleShot(0, &f, [&] {
    liveDuringConnect = f.Busy() && f.isVisible() && f.Port.Mode() == TSocketPort::TMode::Tcp;
    f.close();
  });
  EXPECT_TRUE(PumpUntil([&] { return !f.isVisible(); }, 20000));
  EXPECT_TRUE(liveDuringConnect);
  EXPECT_FALSE(f.Port.Active());
  // The user ended the connect: told in the log, no box about it.
  EXPECT_TRUE(f.Memo1->toPlainText().contains(QString::fromStdString(SocketErrorText(ECANCELED))))
      << f.Memo1->toPlainText().toStdString();
  EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
}

// The variant editor confirmed without an edit changes nothing, also where
// it shows an empty variant for a configuration that has none: a save of a
// partial read then has no change to ask about. An edit still counts.
TEST_F(MainWindowTest, TheVariantEditorConfirmedWithoutAnEditChangesNothing) {
  struct Case {
    const char* name;
    std::string image;
    bool edit;
  };
  const Case cases[] = {
      {"variants, not edited", ImageWithDamagedSecondVariant(), false},
      {"no variants, not edited", test::ImageWithSkippedItem(), false},
      {"variants, edited", ImageWithDamagedSecondVariant(), true},
  };
  const std::string path = TempPath("unedited.map");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module.SetConfigImage(c.image);
    // The restarts per day as the image holds them, so that only an edit
    // makes the save ask.
    const int restarts = RestartsShownForImage(c.image);
    if (restarts >= 0) module.WriteEEPROM(kRestartsPerDayAddress, std::string(1, static_cast<char>(restarts)));
    TForm1& f = OpenOnPty(module);
    f.GetSchemeButton->click();
    ASSERT_NE(f.Config, nullptr);
    ASSERT_FALSE(f.ConfigWhole);
    *chooser = FixedFileChooser(path);
    notifier->Answer = [](const std::string&, unsigned) { return IDNO; };
    f.ExecDialog = [edit = c.edit](QDialog* d) {
      auto* vars = qobject_cast<TModemInitVarsForm*>(d);
      EXPECT_NE(vars, nullptr);
      if (edit) vars->TemplateMenu->findChild<QAction*>("GPRSSimcom")->trigger();
      vars->setResult(QDialog::Rejected);
      vars->Button1->click();  // "Подтвердить"
      return vars->result();
    };
    f.Button2->click();
    notifier->Clear();
    f.SaveSchemeRxSpeedButton->click();
    ASSERT_EQ(notifier->Texts().size(), 1u);
    EXPECT_EQ(notifier->Flags()[0] & 0x0F, c.edit ? MB_YESNO : MB_OK) << notifier->Texts()[0];
    notifier->Answer = nullptr;
    forms.reset();
    line.Stop();
  }
  std::remove(path.c_str());
}

// Without a configuration, the variant editor confirmed as it opens (one
// empty variant) creates one, with a variant count of 1 and the window's
// fields, which a write then sends.
TEST_F(MainWindowTest, TheVariantEditorConfirmedWithoutAConfigurationCreatesOne) {
  TForm1& f = OpenOnPty(module);
  ASSERT_EQ(f.Config, nullptr);
  f.SE_SerialNum->setValue(4321);
  f.SE_Rein->setValue(600);
  f.ExecDialog = [](QDialog* d) {
    auto* vars = qobject_cast<TModemInitVarsForm*>(d);
    EXPECT_NE(vars, nullptr);
    EXPECT_EQ(vars->TabControl->count(), 1);
    EXPECT_EQ(vars->FramesVSTree->topLevelItemCount(), 0);
    vars->setResult(QDialog::Rejected);
    vars->Button1->click();  // "Подтвердить"
    return vars->result();
  };
  f.Button2->click();
  ASSERT_NE(f.Config, nullptr);
  EXPECT_EQ(GprsParamByte(f.Config->GetGPRS()->GetParams(), 0), 1);
  EXPECT_FALSE(f.Config->GetRoot()->SectionExists(7));  // a variant without steps has no section
  f.SetSchemeButton->click();
  ASSERT_TRUE(PumpUntil([&] { return module.Restarts() == 1; }));
  auto stored = StoredConfig(module);
  EXPECT_EQ(stored->GetUart()->GetSerialNumber(), 4321);
  EXPECT_EQ(stored->GetGPRS()->GetParams().substr(0, 3), std::string("\x01\x58\x02", 3));
  EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
}

TEST_F(MainWindowTest, ClosingDuringADialAbortsItAndClosesWithoutAQuestion) {
  devsim::HayesModem hayes(module);
  hayes.SetDialDelay(std::chrono::seconds(20));
  TForm1& f = OpenOnPty(hayes);
  DialAccepts(f, "123");
  f.show();
  QTimer::singleShot(150, &f, [&] { f.close(); });
  const auto t0 = std::chrono::steady_clock::now();
  f.ModemSpeedButton->click();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(notifier->Texts().empty()) << ::testing::PrintToString(notifier->Texts());
  EXPECT_TRUE(PumpUntil([&] { return !f.isVisible(); }, 5000));
  forms.reset();
  line.Stop();
}

TEST_F(MainWindowTest, SaveAndLoadOfAMapFile) {
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  f.SE_SerialNum->setValue(4000);
  const std::string path = TempPath("window.map");
  *chooser = FixedFileChooser(path);
  f.SaveSchemeRxSpeedButton->click();
  EXPECT_EQ(chooser->last.DefaultExt, "map");
  const std::string saved = ImageOf(*f.Config);

  f.Btn_NewConfClick();
  f.SE_SerialNum->setValue(1);
  f.LoadSchemeRxSpeedButton->click();
  ASSERT_NE(f.Config, nullptr);
  EXPECT_EQ(ImageOf(*f.Config), saved);
  EXPECT_EQ(f.SE_SerialNum->value(), 4000);
  EXPECT_EQ(f.Config->GetUser()->GetUserText(), "site 12");

  // A cancelled load keeps the configuration and the edits; a failed one
  // leaves no configuration (the fields keep their values) and says why.
  f.SE_SerialNum->setValue(5);
  const auto kept = f.Config;
  *chooser = FixedFileChooser("");
  f.LoadSchemeRxSpeedButton->click();
  EXPECT_EQ(f.SE_SerialNum->value(), 5);
  EXPECT_EQ(f.Config, kept);

  // A save that cannot write says so.
  *chooser = FixedFileChooser(TempPath("no/such/dir.map"));
  f.SaveSchemeRxSpeedButton->click();
  EXPECT_EQ(notifier->Texts().size(), 1u);

  const std::string broken = TempPath("broken.map");
  std::ofstream(broken, std::ios::binary) << std::string(40, '\xEE');  // not even the root reads
  *chooser = FixedFileChooser(broken);
  f.LoadSchemeRxSpeedButton->click();
  EXPECT_EQ(f.Config, nullptr);
  EXPECT_EQ(f.SE_SerialNum->value(), 5);
  ASSERT_EQ(notifier->Texts().size(), 2u);
  EXPECT_NE(notifier->Texts()[1].find("broken.map"), std::string::npos);
  // The log keeps it once the box has gone, as for a failed read.
  EXPECT_TRUE(f.Memo1->toPlainText().split('\n').contains(QString::fromStdString(notifier->Texts()[1])))
      << f.Memo1->toPlainText().toStdString();
  std::remove(path.c_str());
  std::remove(broken.c_str());
}

TEST_F(MainWindowTest, TemplateFromTheVariantEditorReachesTheModule) {
  TForm1& f = OpenOnPty(module);
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr);
  f.ExecDialog = [&](QDialog* d) {
    auto* vars = qobject_cast<TModemInitVarsForm*>(d);
    EXPECT_NE(vars, nullptr);
    EXPECT_EQ(vars->TabControl->count(), 1);
    EXPECT_EQ(vars->TabControl->tabText(0).toStdString(), "Вариант 1");
    EXPECT_FALSE(vars->DelVariantButton->isEnabled());
    QAction* simcom = vars->TemplateMenu->findChild<QAction*>("GPRSSimcom");
    EXPECT_NE(simcom, nullptr);
    simcom->trigger();
    EXPECT_EQ(vars->FramesVSTree->topLevelItemCount(), 6);
    // A time that is not in whole 50 ms steps is refused and the cell keeps its value.
    QTreeWidgetItem* row = vars->FramesVSTree->topLevelItem(0);
    EXPECT_EQ(row->text(fcTimeout).toStdString(), "1000");
    row->setText(fcTimeout, "30");
    EXPECT_EQ(row->text(fcTimeout).toStdString(), "1000");
    row->setText(fcRepeats, "3");
    vars->setResult(QDialog::Rejected);
    vars->Button1->click();
    return vars->result();
  };
  f.Button2->click();
  EXPECT_EQ(notifier->Texts().size(), 1u);  // the refused entry
  f.SetSchemeButton->click();
  ASSERT_TRUE(PumpUntil([&] { return module.Restarts() == 1; }));
  auto stored = StoredConfig(module);
  EXPECT_EQ(stored->GetUser()->GetUserText(), "site 12");
  EXPECT_EQ(stored->GetRMNET()->GetWord2(), 321);
  EXPECT_EQ(stored->GetGPRS()->GetParams(), std::string("\x01\x58\x02\x07\x01\x99", 6));
  auto variant = stored->GetGPRSVariant(0);
  EXPECT_EQ(variant->GetFrameCount(), 6);
  EXPECT_EQ(variant->GetFrame(0).Command, "AT+CIPMODE=1\r");
  EXPECT_EQ(variant->GetFrame(0).Timings, std::string("\x50\xC8\x14\x00\x02\x00\x03\xFF", 8));
  EXPECT_EQ(variant->GetFrame(5).Answer, "CONNECT\r\n");

  // The editor stored its column widths, each followed by ";"; no column is
  // narrower than its design width or its caption.
  IniFile saved(ini);
  ASSERT_TRUE(saved.Load());
  const TFramesTree& grid = *forms->ModemInitVarsForm->FramesVSTree;
  std::string widths;
  for (int c = 0; c < kFrameColumnCount; ++c) {
    widths += std::to_string(grid.columnWidth(c)) + ";";
    EXPECT_GE(grid.columnWidth(c), kFrameColumnWidths[c]) << c;
    EXPECT_GE(grid.columnWidth(c), grid.header()->sectionSizeHint(c)) << kFrameColumnCaptions[c];
  }
  EXPECT_EQ(saved.ReadString("SenderCfgForm", "ColumnsWidth", ""), widths);
  // A bad stored width is ignored.
  saved.WriteString("SenderCfgForm", "ColumnsWidth", "90;x;");
  ASSERT_TRUE(saved.Save());
  TModemInitVarsForm again(ini);
  EXPECT_EQ(again.FramesVSTree->columnWidth(0), 90);
  EXPECT_EQ(again.FramesVSTree->columnWidth(1), grid.columnWidth(1));
}

TEST_F(MainWindowTest, DialsThroughTheModemAndReadsBehindIt) {
  devsim::HayesModem hayes(module);
  hayes.SetGuardTime(std::chrono::milliseconds(20));
  TForm1& f = OpenOnPty(hayes);
  std::string number = "8 (495) 123-45-67";
  bool dialogAccepts = true;
  f.ExecDialog = [&](QDialog* d) {
    auto* dial = qobject_cast<TDialForm1*>(d);
    EXPECT_NE(dial, nullptr);
    dial->NumberComboBox->setEditText(QString::fromStdString(number));
    if (!dialogAccepts) return static_cast<int>(QDialog::Accepted);  // as if the dialog let it through
    dial->setResult(QDialog::Rejected);  // as a new modal run starts
    dial->accept();
    return dial->result();
  };
  f.ModemSpeedButton->click();
  ASSERT_TRUE(hayes.OnLine()) << hayes.Commands();
  EXPECT_EQ(hayes.LastNumber(), number);
  EXPECT_TRUE(forms->ModemForm->isHidden());
  f.GetSchemeButton->click();
  ASSERT_NE(f.Config, nullptr) << f.Memo1->toPlainText().toStdString();
  EXPECT_EQ(f.SE_SerialNum->value(), 1234);

  // The hang-up's pauses keep the window live, its buttons shown disabled.
  f.Modem1.PauseMs = 60;
  int liveTicks = 0;
  bool disabledWhileLive = true;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (!f.Busy()) return;
    ++liveTicks;
    disabledWhileLive = disabledWhileLive && !f.HungUpSpeedButton->isEnabled() && !f.GetSchemeButton->isEnabled();
  });
  ticker.start(20);
  f.HungUpSpeedButton->click();
  ticker.stop();
  f.Modem1.PauseMs = 5;
  EXPECT_FALSE(hayes.Connected());
  EXPECT_GE(liveTicks, 10);  // 16 pauses of 60 ms
  EXPECT_TRUE(disabledWhileLive);
  EXPECT_TRUE(f.HungUpSpeedButton->isEnabled());

  // A number with a caret escape never reaches the modem: the dialog
  // refuses it, and so does the window if it got that far.
  const std::string before = hayes.Commands();
  number = "1^MATH";
  f.ModemSpeedButton->click();
  dialogAccepts = false;
  f.ModemSpeedButton->click();
  EXPECT_EQ(hayes.Commands(), before);
  EXPECT_EQ(notifier->Texts().size(), 2u) << ::testing::PrintToString(notifier->Texts());

  // A busy line is asked about; the recording box answers OK, which ends it.
  hayes.SetDialAnswer("BUSY");
  number = "123";
  dialogAccepts = true;
  f.ModemSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 3u);
  EXPECT_EQ(notifier->Texts()[2], "Подключение невозможно: BUSY\r\n");
  // A modem that says nothing: the box tells why the dial ended.
  hayes.SetDialAnswer("");
  f.Modem1.DialTimeOut = 2;
  f.ModemSpeedButton->click();
  ASSERT_EQ(notifier->Texts().size(), 4u);
  EXPECT_EQ(notifier->Texts()[3], "Подключение невозможно: модем не ответил");
  // The line plays this test's modem: stop it before the modem goes.
  forms.reset();
  line.Stop();
}

// A failed dial asks over the modem window, which stays on top while every
// other window is disabled: the question is enabled and can be answered.
TEST_F(MainWindowTest, TheQuestionAfterAFailedDialOpensOverTheModemWindowAndIsAnswered) {
  devsim::HayesModem hayes(module);
  hayes.SetDialAnswer("NO CARRIER");
  line.emplace(hayes);
  ASSERT_TRUE(line->Start());
  WriteIni(ini, line->Path());
  notifier = nullptr;  // the program's own Qt boxes
  TForm1& f = Open();
  ASSERT_TRUE(f.Port.Active());
  DialAccepts(f, "123");
  f.show();
  TModemForm& modem = *forms->ModemForm;
  int questions = 0;
  bool enabled = false, overModem = false;
  QString text;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    ++questions;
    enabled = box->isEnabled() && box->button(QMessageBox::Cancel) && box->button(QMessageBox::Cancel)->isEnabled();
    overModem = box->parentWidget() == &modem && modem.isVisible() && !f.isEnabled();
    text = box->text();
    // Answered as the user would; a box that cannot be answered is closed
    // all the same, so that the test ends.
    if (enabled) box->button(QMessageBox::Cancel)->click();
    else box->reject();
  });
  answer.start(20);
  f.ModemSpeedButton->click();
  answer.stop();
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(overModem);
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("Подключение невозможно: NO CARRIER"))) << text.toStdString();
  // The box goes; the log keeps why.
  EXPECT_TRUE(f.Memo1->toPlainText().contains(text.trimmed())) << f.Memo1->toPlainText().toStdString();
  EXPECT_TRUE(modem.isHidden());
  EXPECT_TRUE(f.isEnabled());
  forms.reset();
  line.Stop();
}

TEST_F(MainWindowTest, AConnectionLostWhileHangingUpIsToldAndTheWindowStaysUsable) {
  devsim::HayesModem hayes(module);
  hayes.SetGuardTime(std::chrono::milliseconds(20));
  devsim::TcpTransport tcp(hayes);
  WriteIni(ini, "tcp:\\\\127.0.0.1:" + std::to_string(tcp.Port()));
  TForm1& f = Open();
  ASSERT_TRUE(f.Port.Active());
  DialAccepts(f, "123");
  f.ModemSpeedButton->click();
  ASSERT_TRUE(hayes.OnLine()) << hayes.Commands();

  // The connection goes in the pause after the escape, before "ATH" is
  // sent: the port's Send throws.
  TModemLink dropper;
  DropAfterPiece(dropper, f, tcp, "+++");
  f.HungUpSpeedButton->click();
  dropper.SetModem(nullptr);
  ASSERT_EQ(notifier->Texts(), std::vector<std::string>{"Сокет закрыт"});
  EXPECT_TRUE(f.Memo1->toPlainText().contains("Сокет закрыт"));
  EXPECT_FALSE(f.Busy());
  EXPECT_TRUE(f.HungUpSpeedButton->isEnabled());
  EXPECT_EQ(f.Modem1.Action(), -1);

  // The window goes on: a new dial opens a new connection.
  f.ModemSpeedButton->click();
  EXPECT_TRUE(hayes.OnLine()) << hayes.Commands();
  EXPECT_EQ(tcp.Connections(), 2);
  EXPECT_TRUE(forms->ModemForm->isHidden());
  EXPECT_EQ(notifier->Texts().size(), 1u);
  forms.reset();
  tcp.Stop();
}

TEST_F(MainWindowTest, AConnectionLostWhileDiallingIsToldAndTheProgressWindowGoes) {
  devsim::HayesModem hayes(module);
  devsim::TcpTransport tcp(hayes);
  WriteIni(ini, "tcp:\\\\127.0.0.1:" + std::to_string(tcp.Port()));
  TForm1& f = Open();
  ASSERT_TRUE(f.Port.Active());
  DialAccepts(f, "123");
  // A dial prefix with a pause: the connection goes in it.
  f.Modem1.Settings().DialPrefix = "AT~D";
  TModemLink dropper;
  DropAfterPiece(dropper, f, tcp, "AT");
  f.ModemSpeedButton->click();
  dropper.SetModem(nullptr);
  ASSERT_EQ(notifier->Texts(), std::vector<std::string>{"Сокет закрыт"});
  EXPECT_FALSE(f.Busy());
  EXPECT_TRUE(forms->ModemForm->isHidden());
  EXPECT_TRUE(f.isEnabled());
  EXPECT_FALSE(f.Modem1.ExternalWaitProc);
  forms.reset();
  tcp.Stop();
}

}  // namespace
}  // namespace zem
