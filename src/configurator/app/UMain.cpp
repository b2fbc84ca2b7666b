#include "configurator/app/UMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include "configurator/DialogLogic.h"
#include "configurator/ModemInitVarsLogic.h"
#include "configurator/app/DialForm.h"
#include "configurator/app/ModFrm.h"
#include "configurator/app/ModemInitVars.h"
#include "configurator/app/NetNumUnit.h"
#include "configurator/app/Portcfg.h"
#include "gui/QtUserInterface.h"
#include "configurator/app/TermUnit.h"
#include "platform/IniFile.h"
#include "platform/Serial.h"

namespace zem {

namespace {

constexpr const char* kPortSection = "PORT_SETTINGS";
constexpr const char* kRMSection = "RM_SETTINGS";
constexpr const char* kPortOpenError = "Ошибка открытия порта";

QToolButton* ToolButton(const QString& text, const QIcon& icon, const char* hint, const char* name,
                        QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  if (!icon.isNull()) b->setIcon(icon);
  b->setText(text);
  b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  if (hint) b->setToolTip(hint);
  return b;
}

// The start-up variants as the editor shows them: the same variants with
// the same steps, whichever places the frames have in their lists.
bool SameVariants(const TModemInitVariantArray& a, const TModemInitFrameList& aFrames,
                  const TModemInitVariantArray& b, const TModemInitFrameList& bFrames) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Channel != b[i].Channel || a[i].SimCard != b[i].SimCard || a[i].Frames.size() != b[i].Frames.size())
      return false;
    for (size_t j = 0; j < a[i].Frames.size(); ++j) {
      const TModemInitFrameStore* x = aFrames.GetFrame(a[i].Frames[j]);
      const TModemInitFrameStore* y = bFrames.GetFrame(b[i].Frames[j]);
      if (!x || !y ? x != y : !(x->Frame == y->Frame)) return false;
    }
  }
  return true;
}

QSpinBox* SpinEdit(const char* name, int lo, int hi, int value, QWidget* parent) {
  auto* s = new QtSpinEdit(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setSingleStep(1);
  s->setValue(value);
  return s;
}

}  // namespace

// Disables every button of the window while a device or modem operation
// runs: the operation's wait keeps the window live, and a second operation
// must not start inside it.
//
// caption: the device operation it runs (kReadConfigurationCaption ...),
// which heads that operation's lines in the wait-progress log.
class TForm1::BusyScope {
 public:
  explicit BusyScope(TForm1& form, const char* caption = nullptr) : form_(form), active_(!form.busy_) {
    if (!active_) return;
    form_.busy_ = true;
    form_.operationCaption_ = caption;
    form_.operationCaptionShown_ = false;
    SetEnabled(false);
  }
  ~BusyScope() {
    if (!active_) return;
    SetEnabled(true);
    form_.busy_ = false;
    form_.operationCaption_ = nullptr;
    form_.stoppedForClose_ = false;
    // A close asked for while the operation ran happens now that it has
    // stopped, once the stack below has unwound.
    if (form_.closePending_) {
      form_.closePending_ = false;
      QMetaObject::invokeMethod(&form_, [form = &form_] { form->close(); }, Qt::QueuedConnection);
    }
  }
  bool Active() const { return active_; }

 private:
  void SetEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             form_.RxSpeedButton1, form_.ModemSpeedButton, form_.HungUpSpeedButton, form_.GetSchemeButton,
             form_.SetSchemeButton, form_.LoadSchemeRxSpeedButton, form_.SaveSchemeRxSpeedButton,
             form_.RxSpeedButton2, form_.RxSpeedButton4, form_.RxSpeedButton3, form_.Button2, form_.Btn_NewConf})
      w->setEnabled(on);
  }
  TForm1& form_;
  bool active_;
};

TForm1::TForm1(SettingsLocation settingsFile, std::shared_ptr<UserNotifier> notifier, QWidget* parent)
    : QWidget(parent),
      settingsFile_(std::move(settingsFile)),
      notifier_(notifier ? std::move(notifier) : std::make_shared<QtUserNotifier>(this)),
      chooser_(std::make_shared<QtFileChooser>(this)) {
  setObjectName("Form1");
  setWindowTitle(kCaption);
  OpenDialog.DefaultExt = SaveDialog.DefaultExt = "map";
  OpenDialog.Filter = SaveDialog.Filter = "*.map|*.map|*.*|*.*";

  // The port's own defaults; the settings file overrides the line settings.
  TPortSettings& ps = Port.Settings();
  ps.SetPortName("COM1");
  ps.SetBaudRate(9600);
  ps.SetDataBits(8);
  ps.SetStopBits(TStopBits::One);
  ps.SetParity(TParitys::None);
  ps.SetOutXCTSFlow(false);
  ps.SetOutXDSRFlow(false);
  ps.SetDTRControl(TDTRControl::DTR_ENABLE);
  ps.SetRTSControl(TRTSControl::RTS_DISABLE);
  ps.SetOutX(false);
  ps.SetInX(false);
  ps.SetLinePause(0);

  TModemSettings& ms = Modem1.Settings();
  ms.DialPrefix = "ATD";
  ms.DialSuffix = "^M";
  ms.HangUp = "~~~~~~~~+++~~~~~~~~ATH^M";
  ms.InitString = "ATZ^M";
  ms.DialDedicatedStr = "AT&L1D";
  ms.BreakCommand = "^M";
  ms.DTRHangUpTime = 500;
  ms.DTRHangUp = true;
  ms.UseDCD = true;
  ms.DialRetries = 0;
  Modem1.SetPort(&Port);

  // ---- controls ----
  QStyle* st = style();
  RxSpeedButton1 = ToolButton("Порт", {}, "Настройка порта", "RxSpeedButton1", this);
  ModemSpeedButton = ToolButton("Набор", st->standardIcon(QStyle::SP_DialogYesButton), nullptr,
                                "ModemSpeedButton", this);
  HungUpSpeedButton = ToolButton("Отбой", st->standardIcon(QStyle::SP_DialogNoButton), nullptr,
                                 "HungUpSpeedButton", this);
  GetSchemeButton = ToolButton("Чтение", st->standardIcon(QStyle::SP_ArrowDown), "Чтение с устройства",
                               "GetSchemeButton", this);
  SetSchemeButton = ToolButton("Запись", st->standardIcon(QStyle::SP_ArrowUp), "Запись в устройство",
                               "SetSchemeButton", this);
  LoadSchemeRxSpeedButton = ToolButton("Открыть", st->standardIcon(QStyle::SP_DialogOpenButton),
                                       "Чтение из файла", "LoadSchemeRxSpeedButton", this);
  SaveSchemeRxSpeedButton = ToolButton("Сохранить", st->standardIcon(QStyle::SP_DialogSaveButton),
                                       "Запись в файл", "SaveSchemeRxSpeedButton", this);
  RxSpeedButton2 = ToolButton("Тест", {}, "Тест связи", "RxSpeedButton2", this);
  RxSpeedButton4 = ToolButton("About", {}, "О программе", "RxSpeedButton4", this);
  RxSpeedButton3 = ToolButton("Терм", {}, "Посылка OK", "RxSpeedButton3", this);

  auto* device = new QGroupBox("Параметры устройства", this);
  device->setObjectName("GroupBox1");
  SE_SerialNum = SpinEdit("SE_SerialNum", 0, 65535, 0, device);
  SE_CUNetAddr = SpinEdit("SE_CUNetAddr", 0, 254, 0, device);
  CB_CBaudRate = new QComboBox(device);
  CB_CBaudRate->setObjectName("CB_CBaudRate");
  for (const char* item : kMainBaudItems) CB_CBaudRate->addItem(item);
  CB_CBaudRate->setCurrentIndex(4);
  CB_Format = new QComboBox(device);
  CB_Format->setObjectName("CB_Format");
  for (const char* item : kMainFormatItems) CB_Format->addItem(item);
  CB_Format->setCurrentIndex(0);
  auto* dg = new QGridLayout(device);
  dg->addWidget(new QLabel("Серийный номер:", device), 0, 0);
  dg->addWidget(SE_SerialNum, 0, 1);
  dg->addWidget(new QLabel("Сетевой адрес:", device), 1, 0);
  dg->addWidget(SE_CUNetAddr, 1, 1);
  dg->addWidget(new QLabel("Скорость:", device), 2, 0);
  dg->addWidget(CB_CBaudRate, 2, 1);
  dg->addWidget(new QLabel("Формат:", device), 3, 0);
  dg->addWidget(CB_Format, 3, 1);

  auto* init = new QGroupBox("Параметры инициализации", this);
  init->setObjectName("GroupBox2");
  SE_Rein = SpinEdit("SE_Rein", 0, 32000, 900, init);
  SE_BytePause = SpinEdit("SE_BytePause", 0, 255, 10, init);
  SE_RestartCout = SpinEdit("SE_RestartCout", 0, 24, 1, init);
  CB_IgnoreCD = new QCheckBox("Игнорировать CD", init);
  CB_IgnoreCD->setObjectName("CB_IgnoreCD");
  Button2 = new QPushButton("Фреймы", init);
  Button2->setObjectName("Button2");
  Btn_NewConf = new QPushButton("Очистка", init);
  Btn_NewConf->setObjectName("Btn_NewConf");
  auto* ig = new QGridLayout(init);
  ig->addWidget(new QLabel("Период переинициализации:", init), 0, 0);
  ig->addWidget(SE_Rein, 0, 1);
  ig->addWidget(new QLabel("сек.", init), 0, 2);
  ig->addWidget(new QLabel("Время задержки после приема байта:", init), 1, 0);
  ig->addWidget(SE_BytePause, 1, 1);
  ig->addWidget(new QLabel("сек.", init), 1, 2);
  ig->addWidget(new QLabel("Количество рестартов за сутки:", init), 2, 0);
  ig->addWidget(SE_RestartCout, 2, 1);
  ig->addWidget(CB_IgnoreCD, 3, 0);
  auto* initButtons = new QHBoxLayout;
  initButtons->addWidget(Button2);
  initButtons->addWidget(Btn_NewConf);
  ig->addLayout(initButtons, 4, 0, 1, 3);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo3 = new QPlainTextEdit(this);
  Memo3->setObjectName("Memo3");
  Memo3->setReadOnly(true);
  // Two lines every 100 ms of a wait: keep only the recent ones.
  Memo3->setMaximumBlockCount(kWaitLogLines);

  auto* tools = new QHBoxLayout;
  for (QToolButton* b : {RxSpeedButton1, ModemSpeedButton, HungUpSpeedButton, GetSchemeButton, SetSchemeButton,
                         LoadSchemeRxSpeedButton, SaveSchemeRxSpeedButton, RxSpeedButton2, RxSpeedButton4,
                         RxSpeedButton3})
    tools->addWidget(b);
  tools->addStretch();
  auto* groups = new QHBoxLayout;
  groups->addWidget(device);
  groups->addWidget(init);
  auto* memos = new QHBoxLayout;
  memos->addWidget(Memo1);
  memos->addWidget(Memo3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addLayout(groups);
  layout->addLayout(memos, 1);
  setFixedSize(760, 480);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // Every button's action runs guarded: an exception escaping a slot would
  // end the program.
  auto onClick = [this](QAbstractButton* button, void (TForm1::*action)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, action] { Guarded([this, action] { (this->*action)(); }); });
  };
  onClick(RxSpeedButton1, &TForm1::Button7Click);
  onClick(ModemSpeedButton, &TForm1::ModemSpeedButtonClick);
  onClick(HungUpSpeedButton, &TForm1::HungUpSpeedButtonClick);
  onClick(GetSchemeButton, &TForm1::Button6Click);
  onClick(SetSchemeButton, &TForm1::Button5Click);
  onClick(LoadSchemeRxSpeedButton, &TForm1::Button4Click);
  onClick(SaveSchemeRxSpeedButton, &TForm1::Button3Click);
  onClick(RxSpeedButton2, &TForm1::RxSpeedButton2Click);
  onClick(RxSpeedButton4, &TForm1::RxSpeedButton4Click);
  onClick(RxSpeedButton3, &TForm1::RxSpeedButton3Click);
  onClick(Button2, &TForm1::Button2Click);
  onClick(Btn_NewConf, &TForm1::Btn_NewConfClick);

  // Told also on stderr: the program's last save comes when the window is
  // already closed.
  saveTeller_ = std::make_shared<TSettingsSaveTeller>(
      [this](const std::string& text) {
        Log(text);
        std::fprintf(stderr, "%s\n", text.c_str());
      },
      [this](const std::string& text, unsigned icon) { Message(text, kCaption, MB_OK | icon); });

  // ---- FormCreate ----
  LoadSettings();
  Device.SetPort(&Port);
  Device.SetDeviceId(255);
  Device.SetTransactions(1);
  Device.PacketMode = 1;
  Device.SetNotifier(notifier_);
  Device.OnDetailedInfo = [this](TCustomDevice* d, TDeviceDetailMode m, const std::string& s, int32_t t) {
    LogDetail(d, m, s, t);
  };
  Device.ExternalWaitProc2 = [this](TCustomDevice* d, TExtWaitProcParams& p) { ShowWaitProgress(d, p); };
  // Opened once the event loop runs, when the window is up: a connect to an
  // address that does not answer waits its whole time-out, and the window
  // is live meanwhile (the port's wait calls the wait hook) and can be
  // closed.
  QMetaObject::invokeMethod(
      this,
      [this] {
        Guarded([this] {
          BusyScope busy(*this);
          OpenPort();
        });
      },
      Qt::QueuedConnection);
}

TForm1::~TForm1() {
  SaveSettings();
  Device.OnDetailedInfo = nullptr;
  Device.ExternalWaitProc2 = nullptr;
  Modem1.ExternalWaitProc = nullptr;
  Port.Close();
  Device.SetPort(nullptr);
  Modem1.SetPort(nullptr);
}

void TForm1::SetForms(TModemInitVarsForm* vars, TPortConfigForm* portConfig, TDialForm1* dial, TModemForm* modem,
                      TTermForm* term) {
  varsForm_ = vars;
  portConfigForm_ = portConfig;
  dialForm_ = dial;
  modemForm_ = modem;
  termForm_ = term;
}

int TForm1::Exec(QDialog* dialog) { return ExecDialog ? ExecDialog(dialog) : dialog->exec(); }

int TForm1::Message(const std::string& text, const std::string& caption, unsigned flags) {
  // The operation failed because the user closed the window and so stopped
  // it: the log has the reason, a box about it would only hold the close up.
  if (stoppedForClose_ && (flags & 0x0F) == MB_OK) return IDOK;
  return notifier_ ? notifier_->MessageBox(text, caption, flags) : IDCANCEL;
}

void TForm1::Log(const std::string& line) {
  Memo1->appendPlainText(ToQString(line));
  lastResultLine_.reset();
}

void TForm1::Guarded(const std::function<void()>& action) {
  zem::Guarded(
      action,
      [this](const std::string& error) {
        Log(error);
        Message(error, kCaption, MB_OK | MB_ICONERROR);
      },
      "Ошибка связи");
}

void TForm1::OpenPort() {
  if (Port.Open() != INVALID_HANDLE_VALUE) {
    // Opened, with something the settings ask that the line cannot do.
    if (const std::string note = Port.OpenNote(); !note.empty()) Log(note);
    return;
  }
  // The message stays short; the log tells which port and why. A name left
  // empty (an empty "PORT=" in the settings file) names no port: there is
  // no name to show, and the system's "no such device" would send the
  // technician looking for a device.
  const std::string name = Port.Settings().PortName();
  std::string text = kPortOpenError;
  if (name.find_first_not_of(" \t") == std::string::npos)
    text.append(": порт не указан");
  else
    text.append(" ").append(SerialPortDisplayName(name)).append(": ").append(Port.LastOpenError());
  Log(text);
  Message(kPortOpenError, kCaption, MB_OK | MB_ICONERROR);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // An operation waits further down the stack: end its wait and let it
  // finish before the window goes.
  if (busy_) {
    event->ignore();
    closePending_ = true;
    if (writing_) {
      // Stopped now, the module would hold new and old bytes mixed: the
      // write goes on unless the user says otherwise, and the window closes
      // when it ends. The question does not wait for its answer here: the
      // write waits further down this stack and would stand still under a
      // box that did.
      if (!closeQuestion_)
        closeQuestion_ = OpenMessageBox(this, CloseDuringWriteQuestion(writeStage_, serviceModeTaken_), kCaption,
                                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, [this](int answer) {
                                          if (answer == IDYES && writing_) StopForClose();
                                        });
      return;
    }
    StopForClose();
    return;
  }
  // The program ends with its main window.
  if (termForm_) termForm_->close();
  QWidget::closeEvent(event);
}

void TForm1::StopForClose() {
  stoppedForClose_ = true;
  Device.Stop();
  Modem1.Abort();
  Port.CancelOpen();
}

// ---------------------------------------------------------------- settings

void TForm1::LoadSettings() {
  IniFile ini(settingsFile_);
  settingsUnreadable_ = !ini.Load();
  if (settingsUnreadable_) {
    // Said once, with its reason, in the log and for whoever started the
    // program from a terminal; no window saves over the file when the
    // program ends.
    const std::string text = SettingsNotReadText(ini.LoadedFrom(), ini.LoadError());
    Log(text);
    std::fprintf(stderr, "%s\n", text.c_str());
  } else if (!ini.ReadInsteadError().empty()) {
    // The prepared file could not be read: the user's own settings are
    // kept in their file all the same, and the note says where, and how
    // the prepared one is taken again.
    const std::string text = PreparedSettingsNotReadText(ini.LoadedFrom(), ini.ReadInsteadError(), ini.FileName());
    Log(text);
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  TPortSettings& ps = Port.Settings();
  ps.SetPortName(ini.ReadString(kPortSection, "PORT", "COM1"));
  ps.SetBaudRate(ini.ReadInteger(kPortSection, "BAUDRATE", 19200));
  ps.SetDataBits(static_cast<uint8_t>(ini.ReadInteger(kPortSection, "DATABITS", 8)));
  ps.SetStopBits(static_cast<TStopBits>(std::clamp(ini.ReadInteger(kPortSection, "STOPBITS", 0), 0, 2)));
  ps.SetParity(static_cast<TParitys>(std::clamp(ini.ReadInteger(kPortSection, "PARITY", 0), 0, 4)));
  ps.SetDTRControl(static_cast<TDTRControl>(std::clamp(ini.ReadInteger(kPortSection, "DTRCTRL", 1), 0, 2)));
  ps.SetRTSControl(static_cast<TRTSControl>(std::clamp(ini.ReadInteger(kPortSection, "RTSCTRL", 1), 0, 3)));
  Device.SetTimeOut(static_cast<uint8_t>(std::clamp(ini.ReadInteger(kRMSection, "TIME_OUT", 5), 0, 255)));
}

void TForm1::SaveSettings() {
  // Never replace a file we could not read, even when it reads by now: its
  // settings were never taken.
  if (settingsUnreadable_) return;
  IniFile ini(settingsFile_);
  if (!ini.Load()) {
    saveTeller_->TellUnreadable(ini.LoadedFrom());
    return;
  }
  const TPortSettings& ps = Port.Settings();
  ini.WriteString(kPortSection, "PORT", ps.PortName());
  ini.WriteInteger(kPortSection, "BAUDRATE", ps.BaudRate());
  ini.WriteInteger(kPortSection, "DATABITS", ps.DataBits());
  ini.WriteInteger(kPortSection, "STOPBITS", static_cast<int>(ps.StopBits()));
  ini.WriteInteger(kPortSection, "PARITY", static_cast<int>(ps.Parity()));
  ini.WriteInteger(kPortSection, "DTRCTRL", static_cast<int>(ps.DTRControl()));
  ini.WriteInteger(kPortSection, "RTSCTRL", static_cast<int>(ps.RTSControl()));
  ini.WriteInteger(kRMSection, "TIME_OUT", Device.TimeOut());
  saveTeller_->Save(ini);
}

// ---------------------------------------------------------------- fields

TMainFields TForm1::FormFields() const {
  // A number still being typed is taken (and brought into range) first: the
  // tool buttons do not take the focus from the field.
  for (QSpinBox* s : {SE_SerialNum, SE_CUNetAddr, SE_Rein, SE_BytePause, SE_RestartCout}) s->interpretText();
  TMainFields f;
  f.SerialNum = SE_SerialNum->value();
  f.NetAddr = SE_CUNetAddr->value();
  f.BaudIndex = CB_CBaudRate->currentIndex();
  f.FormatIndex = CB_Format->currentIndex();
  f.Rein = SE_Rein->value();
  f.BytePause = SE_BytePause->value();
  f.RestartCount = SE_RestartCout->value();
  f.IgnoreCD = CB_IgnoreCD->isChecked();
  return f;
}

void TForm1::ShowFields(const TMainFields& f) {
  SE_Rein->setValue(f.Rein);
  SE_BytePause->setValue(f.BytePause);
  CB_IgnoreCD->setChecked(f.IgnoreCD);
  SE_CUNetAddr->setValue(f.NetAddr);
  CB_Format->setCurrentIndex(f.FormatIndex);
  CB_CBaudRate->setCurrentIndex(f.BaudIndex);
  SE_SerialNum->setValue(f.SerialNum);
  SE_RestartCout->setValue(f.RestartCount);
}

void TForm1::ConfigToForm() {
  if (Config) ShowFields(ConfigToFields(*Config));
}

void TForm1::FormToConfig() {
  if (Config) FieldsToConfig(FormFields(), *Config);
}

// ---------------------------------------------------------------- device log

void TForm1::LogDetail(TCustomDevice* ADevice, TDeviceDetailMode AMode, const std::string& AStr, int32_t) {
  // An action that holds others (the configuration write and its frames)
  // ends with the result of the one inside it that ended it, right after
  // that one's own end: in a log without nesting it would only say the same
  // again.
  const bool result = AMode == dmDoneOK || AMode == dmDoneFail;
  if (result && lastResultLine_ == AStr) return;
  Log(versionReadLog_ ? versionReadLog_->Line(AMode, AStr, ADevice->LastResult()) : AStr);
  if (result) lastResultLine_ = AStr;
}

void TForm1::ShowWaitProgress(TCustomDevice*, TExtWaitProcParams& p) {
  // The operation's caption comes first: a wait for the line may come
  // before the device has opened anything (and so before the detail log
  // says what runs), and the lines above belong to the operation before.
  if (operationCaption_ && !operationCaptionShown_) {
    operationCaptionShown_ = true;
    Memo3->appendPlainText(ToQString(operationCaption_));
  }
  if (p.WaitFor == TWaitFor::Reply) {
    Memo3->appendPlainText(ToQString(WaitProgressLine(p.Attempt, p.Attempts, p.TimeOut, p.Left, p.Reply)));
    Memo3->appendPlainText(ToQString(WaitProgressShortLine(p.Attempt, p.Attempts)));
  } else {
    Memo3->appendPlainText(ToQString(LineWaitProgressLine(p.WaitFor, p.TimeOut, p.Left)));
  }
  QApplication::processEvents();
}

// ---------------------------------------------------------------- buttons

void TForm1::Button6Click() {
  BusyScope busy(*this, kReadConfigurationCaption);
  if (!busy.Active()) return;
  // What was there belongs to whatever it was read from (another module,
  // perhaps): whatever becomes of this read, it is gone.
  DropConfig();
  std::string error, note, image;
  bool whole = true;
  if (!ReadModuleConfiguration(Device, Config, error, note, &whole, &image)) {
    Log(error);
    Message(error, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  if (!note.empty()) Log(note);
  TakeReadConfig(whole, "из устройства", std::move(image));
}

void TForm1::TakeReadConfig(bool whole, std::string source, std::string image) {
  ConfigToForm();
  ConfigWhole = whole;
  ConfigSource = std::move(source);
  ConfigImage = std::move(image);
  readConfig_ = Config;
  readFields_ = FormFields();
  // The field shows the nearer bound, and a write would store it.
  if (const std::string range = RestartsOutOfRangeText(Config->GetModemSettings()->GetRestartsPerDay(), ConfigSource);
      !range.empty())
    Log(range);
  if (whole) return;
  const std::string text = NotWholeText(SkippedImageParts(ConfigImage));
  Log(text);
  Message(text, kCaption, MB_OK | MB_ICONWARNING);
}

void TForm1::DropConfig() {
  Config = nullptr;
  ConfigWhole = true;
  ConfigSource.clear();
  ConfigImage.clear();
  readConfig_ = nullptr;
}

bool TForm1::HaveConfigToWrite() {
  if (Config) return true;
  // The fields may still show what an earlier read gave: said, so that a
  // click does not seem to have done something.
  Log(kNoConfigurationText);
  Message(kNoConfigurationText, kCaption, MB_OK | MB_ICONWARNING);
  return false;
}

bool TForm1::ChangedSinceRead() const { return Config != readConfig_ || FormFields() != readFields_; }

void TForm1::Button5Click() {
  BusyScope busy(*this, kWriteConfigurationCaption);
  if (!busy.Active() || !HaveConfigToWrite()) return;
  // What was skipped when the configuration was read, and the earlier
  // entry of an id the image gives twice, would be erased in the module; a
  // file keeps the image as it was read, so only this write asks.
  if (!ConfigWhole && Message(WritePartialQuestion(SkippedImageParts(ConfigImage)), kCaption,
                              MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  if (closePending_) return;  // closed while the question was shown
  FormToConfig();
  std::string error, restartsError;
  writing_ = true;
  writeStage_ = TWriteStage::Writing;
  serviceModeTaken_ = false;
  // The lines of restartsError the log has already.
  size_t restartsLogged = 0;
  // A question already open when the check begins would no longer say
  // what a stop does.
  const bool written = WriteModuleConfiguration(
      Device, Config, error, restartsError, [&, this](TWriteStage stage, bool serviceModeTaken) {
        writeStage_ = stage;
        serviceModeTaken_ = serviceModeTaken;
        // The restart may wait long for the line after the byte failed, and
        // a close during that wait may end the program: the failure is in
        // the log before the wait, not only after it.
        if (stage == TWriteStage::RestartingAfterByteFailed || stage == TWriteStage::RestartingAfterByteUnconfirmed) {
          Log(restartsError);
          restartsLogged = restartsError.size();
        }
        if (closeQuestion_) closeQuestion_->setText(ToQString(CloseDuringWriteQuestion(stage, serviceModeTaken)));
      });
  writing_ = false;
  if (closeQuestion_) {
    // The write has ended: the window closes whatever the answer would be.
    QObject::disconnect(closeQuestion_, nullptr, nullptr, nullptr);
    delete closeQuestion_.data();
  }
  if (!written) {
    Log(error);
    Message(error, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  // The module now holds this configuration: nothing more can be lost.
  ConfigWhole = true;
  ConfigImage.clear();
  if (!restartsError.empty()) {
    // Only the lines added since (the restart's), each as a line of its own.
    if (restartsLogged < restartsError.size())
      Log(restartsError.substr(restartsLogged + (restartsLogged > 0 ? 1 : 0)));
    Message(restartsError, kCaption, MB_OK | MB_ICONWARNING);
  }
}

void TForm1::Button3Click() {
  BusyScope busy(*this);
  if (!busy.Active() || !HaveConfigToWrite()) return;
  FormToConfig();
  // A configuration not read whole, saved as it stands, would give a file
  // that lacks what was skipped yet reads whole, and a later write of that
  // file would erase the skipped parts in the module without a word. It is
  // saved as the image bytes it was read from instead, which read as
  // partially again; changes made since cannot go into those bytes, nor
  // restarts per day the window took from the EEPROM byte.
  TSkippedParts skipped;
  bool asked = false;
  if (!ConfigWhole) {
    skipped = SkippedImageParts(ConfigImage);
    const std::string question = PartialSaveQuestion(ConfigSource, skipped, ChangedSinceRead(),
                                                      FormFields().RestartCount, RestartsShownForImage(ConfigImage));
    if (!question.empty()) {
      asked = true;
      if (Message(question, kCaption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    }
  }
  std::string path;
  if (!chooser_ || !chooser_->ChooseSave(SaveDialog, path)) return;
  std::string error;
  if (!(ConfigWhole ? SaveMapFile(path, *Config, error) : SaveMapImage(path, ConfigImage, error))) {
    Message(error, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  if (!ConfigWhole) {
    const std::string text = PartialSaveText(path, ConfigSource, skipped);
    Log(text);
    if (!asked) Message(text, kCaption, MB_OK | MB_ICONWARNING);
  }
}

void TForm1::Button4Click() {
  BusyScope busy(*this);
  if (!busy.Active()) return;
  std::string path;
  // A cancelled dialog changes nothing, the fields' edits included.
  if (!chooser_ || !chooser_->ChooseOpen(OpenDialog, path)) return;
  DropConfig();
  std::string error, image;
  bool whole = true;
  if (!LoadMapFile(path, Config, error, &whole, &image)) {
    // In the log too, as a failed read from the module is: the box goes,
    // and the log is where a technician looks back at what happened.
    Log(error);
    Message(error, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  TakeReadConfig(whole, "из файла " + path, std::move(image));
}

void TForm1::Btn_NewConfClick() {
  Config = CreateRMConfig(NewFERootSection());
  ConfigWhole = true;
  ConfigImage.clear();
}

void TForm1::Button2Click() {
  if (!varsForm_) return;
  BusyScope busy(*this);
  if (!busy.Active()) return;
  TModemInitVariantArray variants;
  TModemInitFrameList frames;
  ConfigToVariants(Config.get(), variants, frames);
  varsForm_->LoadVariants(std::move(variants), frames);
  // The editor as it opens, before any edit (a configuration without
  // variants shows one empty variant).
  const TModemInitVariantArray shown = varsForm_->Model.Variants;
  TModemInitFrameList shownFrames;
  shownFrames.CopyFrom(varsForm_->Model.FrameList);
  // Variants that do not fit the module's format are told and the editor
  // opens again with the edits kept.
  while (Exec(varsForm_) == QDialog::Accepted) {
    // Confirmed without an edit: a configuration stays as it is, and
    // nothing counts as changed since it was read. Without one, the
    // confirmation creates it (with the one empty variant shown).
    if (Config && SameVariants(shown, shownFrames, varsForm_->Model.Variants, varsForm_->Model.FrameList)) break;
    std::string error;
    if (ApplyVariantsToConfig(varsForm_->Model.Variants, varsForm_->Model.FrameList, FormFields(), Config, error))
      break;
    Message(error, kCaption, MB_OK | MB_ICONERROR);
  }
}

void TForm1::Button7Click() {
  if (!portConfigForm_) return;
  BusyScope busy(*this);
  if (!busy.Active()) return;
  portConfigForm_->TimeOut = static_cast<uint8_t>(std::clamp(Device.TimeOut(), 0, 255));
  portConfigForm_->LoadFrom(Port.Settings());
  if (Exec(portConfigForm_) != QDialog::Accepted) return;
  Device.SetTimeOut(portConfigForm_->TimeOut);
  Port.Close();
  Port.Settings().Assign(portConfigForm_->Settings);
  if (PortReopenDelayMs > 0) QThread::msleep(static_cast<unsigned long>(PortReopenDelayMs));
  OpenPort();
}

void TForm1::RxSpeedButton2Click() {
  BusyScope busy(*this, kReadVersionCaption);
  if (!busy.Active()) return;
  TRMVersion version;
  // Gone however the read ends (a lost connection throws).
  struct VersionReadScope {
    std::optional<TVersionReadLog>& log;
    ~VersionReadScope() { log.reset(); }
  } scope{versionReadLog_};
  versionReadLog_.emplace();
  Device.ReadVersion(version);
  if (Device.LastResult().Code != rcOK.Code) Message("Ошибка связи", kCaption, MB_OK | MB_ICONERROR);
}

void TForm1::RxSpeedButton4Click() {
  Message("Версия : " + QCoreApplication::applicationVersion().toStdString(), kCaption,
          MB_OK | MB_ICONINFORMATION);
}

void TForm1::RxSpeedButton3Click() {
  if (termForm_) termForm_->ShowBeside(*this);
}

void TForm1::ModemSpeedButtonClick() {
  if (!dialForm_) return;
  BusyScope busy(*this);
  if (!busy.Active()) return;
  if (Exec(dialForm_) != QDialog::Accepted) return;
  // The dialog accepts dial characters only; check again here, since the
  // number goes into a modem command.
  const std::string number = dialForm_->Number().toStdString();
  if (!IsDialNumber(number)) {
    Message("Номер может содержать только цифры и символы набора", kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  Modem1.Settings().Number = number.substr(0, 255);
  Modem1.ExternalWaitProc = [](TModem*, int) { QApplication::processEvents(); };
  if (modemForm_) {
    modemForm_->SetModem(&Modem1);
    modemForm_->BeginProgress();
  }
  // The progress window goes and the wait hook is removed also when the
  // port throws (the connection has gone).
  struct ProgressScope {
    TForm1& form;
    ~ProgressScope() {
      form.Modem1.ExternalWaitProc = nullptr;
      if (form.modemForm_) form.modemForm_->EndProgress();
    }
  } progress{*this};
  for (;;) {
    QApplication::processEvents();
    if (Modem1.Dial() == 0) break;
    if (closePending_) break;  // the window is closing: nothing to ask
    const TModemResult r = Modem1.Result();
    const std::string reason =
        DialFailureReason(Modem1.ModemReceivedData(), r.AnswerId, r.Message ? r.Message->Description : "");
    // Asked over the progress window, which stays on top while every
    // other window is disabled: a box of the main window would open under
    // it, where it could be neither seen nor answered.
    const std::string text = "Подключение невозможно: " + reason;
    // Kept in the log once the box has gone; the modem's line end is not.
    Log(text.substr(0, text.find_last_not_of("\r\n") + 1));
    const unsigned flags = MB_RETRYCANCEL | MB_ICONERROR;
    if ((modemForm_ ? modemForm_->Ask(text, "Ошибка связи", flags) : Message(text, "Ошибка связи", flags)) != IDRETRY)
      break;
  }
}

void TForm1::HungUpSpeedButtonClick() {
  BusyScope busy(*this);
  if (!busy.Active()) return;
  Modem1.HangUpLine();
}

// ---------------------------------------------------------------- program

TTelmontForms::~TTelmontForms() {
  if (Form1) Form1->SetForms(nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::unique_ptr<TTelmontForms> CreateTelmontForms(const SettingsLocation& settingsFile,
                                                  std::shared_ptr<UserNotifier> notifier) {
  auto forms = std::make_unique<TTelmontForms>();
  forms->Form1 = std::make_unique<TForm1>(settingsFile, notifier);
  // A settings file the main window could not read is neither read nor
  // written by the other windows.
  const SettingsLocation windowSettings = forms->Form1->SettingsUnreadable() ? SettingsLocation() : settingsFile;
  forms->ModemInitVarsForm = std::make_unique<TModemInitVarsForm>(windowSettings);
  forms->PortConfigForm = std::make_unique<TPortConfigForm>();
  forms->DialForm1 = std::make_unique<TDialForm1>();
  forms->ModemForm = std::make_unique<TModemForm>();
  TForm1* main = forms->Form1.get();
  forms->TermForm = std::make_unique<TTermForm>(
      &main->Port, [main] { main->Guarded([main] { main->Button7Click(); }); }, windowSettings);
  forms->NetNumForm = EnsureNetNumForm();
  forms->ModemInitVarsForm->SetSaveTeller(main->SaveTeller());
  forms->TermForm->SetSaveTeller(main->SaveTeller());
  if (notifier) {
    forms->ModemInitVarsForm->SetNotifier(notifier);
    forms->PortConfigForm->SetNotifier(notifier);
    forms->DialForm1->SetNotifier(notifier);
    forms->ModemForm->SetNotifier(notifier);
    forms->TermForm->SetNotifier(notifier);
  }
  main->SetForms(forms->ModemInitVarsForm.get(), forms->PortConfigForm.get(), forms->DialForm1.get(),
                 forms->ModemForm.get(), forms->TermForm.get());
  return forms;
}

}  // namespace zem
