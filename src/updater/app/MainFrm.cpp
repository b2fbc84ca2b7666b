#include "updater/app/MainFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaObject>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/Port.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/app/HelpFrm_Impl.h"
#include "gui/QtUserInterface.h"

namespace zem {

namespace {

const char* const kCommon = "common";
// The window's own place and the time-out, as the settings component keeps
// them.
const char* const kFormSection = "TForm1";
// The longest the window goes without processing its events during a
// device wait: one frame at 60 Hz.
constexpr qint64 kEventFrameMs = 16;

bool DirExists(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && std::filesystem::is_directory(dir, ec);
}

// A spin edit whose Page Up and Page Down step by APageStep (Qt's own step
// by ten single steps).
class PagedSpinBox : public QSpinBox {
 public:
  PagedSpinBox(int APageStep, QWidget* parent) : QSpinBox(parent), FPageStep(APageStep) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool up = event->key() == Qt::Key_PageUp;
    if ((up || event->key() == Qt::Key_PageDown) && singleStep() > 0 && !isReadOnly()) {
      stepBy((up ? 1 : -1) * std::max(1, FPageStep / singleStep()));
      event->accept();
      return;
    }
    QSpinBox::keyPressEvent(event);
  }

 private:
  int FPageStep;
};

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

TForm1::TForm1(TForm1Options AOptions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FOptions(std::move(AOptions)),
      FSettings(FOptions.SettingsFile),
      FPlace(*this, !FOptions.Headless) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8("Обновление ПО ZOLV-устройства"));
  resize(462, 323);
  setMinimumSize(460, 300);
  FNotifier = FOptions.Notifier ? FOptions.Notifier : std::make_shared<QtUserNotifier>(this);
  FChooser = FOptions.Chooser ? FOptions.Chooser : std::make_shared<QtFileChooser>(this);

  // The updater, the synchroniser and the port holder, both devices on the
  // one port and reporting into the log.
  FProcedure = std::make_unique<TUpdateProcedure>();
  FProcedure->SetNotifier(FNotifier);
  BuildControls();
  // 462 x 323 (460 x 300 at least) holds the controls at the usual font;
  // where this desktop's fonts need more room for the labels, the window
  // grows rather than cut them.
  const QSize needed = layout()->minimumSize();
  setMinimumSize(std::max(460, needed.width()), std::max(300, needed.height()));
  resize(std::max(462, needed.width()), std::max(323, needed.height()));
  FSettingsUnreadable = !FSettings.Load();
  LoadSettings();

  FLogFrame = CreateActionLogger(Panel3, FProcedure->Logger());
  const std::string widths = FSettings.ReadString(kCommon, "Logger settings", "");
  if (!widths.empty()) FProcedure->Logger()->LoadSettings(BinaryRootFromHex(widths));
  if (FSettingsUnreadable) {
    // Said once, in the log (which a run without a display tells on
    // standard error) and for whoever started the program from a terminal;
    // the file is not saved over when the window closes.
    const std::string text = SettingsNotReadText(FSettings.LoadedFrom(), FSettings.LoadError());
    FProcedure->Logger()->AddNode(text);
    if (!FOptions.Headless) std::fprintf(stderr, "%s\n", text.c_str());
  } else if (!FSettings.ReadInsteadError().empty()) {
    // The prepared file could not be read: the user's own settings are
    // kept in their file all the same, and the note says where, and how
    // the prepared one is taken again.
    const std::string text =
        PreparedSettingsNotReadText(FSettings.LoadedFrom(), FSettings.ReadInsteadError(), FSettings.FileName());
    FProcedure->Logger()->AddNode(text);
    if (!FOptions.Headless) std::fprintf(stderr, "%s\n", text.c_str());
  }

  FProcedure->OnControlsChanged = [this](const TUpdateControls& c) { ShowControls(c); };
  FProcedure->OnBusyChanged = [this](bool busy) { BusyChanged(busy); };
  FProcedure->OnStageChanged = [this](TUpdateStage stage) { StageChanged(stage); };
  FProcedure->OnUnattendedChanged = [this](bool running) { Panel2->setVisible(!running); };
  // After every wait step, but at most once a frame: a reply that ends a
  // step must not wait for the window's painting before the next request
  // leaves. Stop and the log still answer within a frame.
  FProcedure->OnProcessEvents = [this] {
    if (FEventsProcessed.isValid() && FEventsProcessed.elapsed() < kEventFrameMs) return;
    QCoreApplication::processEvents();
    FEventsProcessed.start();
  };
  PushControls();
  SE_TimeoutChange();

  // Handled once the message loop runs: the command line.
  QMetaObject::invokeMethod(this, &TForm1::ProcessCommandLine, Qt::QueuedConnection);
}

TForm1::~TForm1() {
  if (!FSettingsSaved) SaveSettings();
  // The log view goes with the window; the model must not call it after.
  delete FLogFrame;
  FLogFrame = nullptr;
}

void TForm1::BuildControls() {
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(157);
  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(67);
  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  form->addWidget(Panel1);
  form->addWidget(Panel2);
  form->addWidget(Panel3, 1);

  // Panel1: the link settings and the firmware file.
  auto* p1 = new QVBoxLayout(Panel1);
  p1->setContentsMargins(6, 4, 6, 4);
  RzGroupBox1 = new QGroupBox(QString::fromUtf8("Настройки связи"), Panel1);
  RzGroupBox1->setObjectName("RzGroupBox1");
  RzGroupBox1->setFlat(true);
  auto* g = new QGridLayout(RzGroupBox1);
  g->setContentsMargins(4, 4, 4, 4);
  auto* portLabel = new QLabel(QString::fromUtf8("Порт:"), RzGroupBox1);
  CB_Port = new QComboBox(RzGroupBox1);
  CB_Port->setObjectName("CB_Port");
  CB_Port->setEditable(true);
  // A port name is typed as it is: "/dev/tty" must not become the first
  // listed port that begins with it.
  CB_Port->setCompleter(nullptr);
  portLabel->setBuddy(CB_Port);
  auto* speedLabel = new QLabel(QString::fromUtf8("Скорость:"), RzGroupBox1);
  CB_BaudRate = new QComboBox(RzGroupBox1);
  CB_BaudRate->setObjectName("CB_BaudRate");
  for (int speed : kUpdaterBaudRates) CB_BaudRate->addItem(QString::number(speed));
  speedLabel->setBuddy(CB_BaudRate);
  auto* timeoutLabel = new QLabel(QString::fromUtf8("Тайм-аут"), RzGroupBox1);
  SE_Timeout = new PagedSpinBox(500, RzGroupBox1);
  SE_Timeout->setObjectName("SE_Timeout");
  SE_Timeout->setRange(200, 10000);
  SE_Timeout->setSingleStep(100);
  SE_Timeout->setValue(300);
  timeoutLabel->setBuddy(SE_Timeout);
  RzButton8 = MakeButton(RzGroupBox1, "RzButton8", "Определить");
  g->addWidget(portLabel, 0, 0);
  g->addWidget(CB_Port, 0, 1);
  g->addWidget(speedLabel, 0, 2);
  g->addWidget(CB_BaudRate, 0, 3);
  g->addWidget(timeoutLabel, 1, 0);
  g->addWidget(SE_Timeout, 1, 1);
  g->addWidget(RzButton8, 1, 3);
  p1->addWidget(RzGroupBox1);

  auto* fileRow = new QHBoxLayout();
  Label1 = new QLabel(QString::fromUtf8("Firmware-файл:"), Panel1);
  Label1->setObjectName("Label1");
  LE = new QLineEdit("?", Panel1);
  LE->setObjectName("LE");
  QPalette navy = LE->palette();
  navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
  LE->setPalette(navy);
  LE->installEventFilter(this);
  RzButton1 = MakeButton(Panel1, "RzButton1", "Выбрать...");
  fileRow->addWidget(Label1);
  fileRow->addWidget(LE, 1);
  fileRow->addWidget(RzButton1);
  p1->addLayout(fileRow);

  auto* optionRow = new QHBoxLayout();
  CB_ForceHighSpeed = new QCheckBox(QString::fromUtf8("Переводить на высокую скорость"), Panel1);
  CB_ForceHighSpeed->setObjectName("CB_ForceHighSpeed");
  CB_ForceHighSpeed->setChecked(true);
  ContinueCB = new QCheckBox(QString::fromUtf8("продолжить с блока №"), Panel1);
  ContinueCB->setObjectName("ContinueCB");
  SE_BlockNum = new QSpinBox(Panel1);
  SE_BlockNum->setObjectName("SE_BlockNum");
  SE_BlockNum->setRange(0, 511);
  SE_BlockNum->setSingleStep(1);
  SE_BlockNum->setEnabled(false);
  optionRow->addWidget(CB_ForceHighSpeed);
  optionRow->addStretch(1);
  optionRow->addWidget(ContinueCB);
  optionRow->addWidget(SE_BlockNum);
  p1->addLayout(optionRow);

  // Panel2: the operation buttons.
  auto* p2 = new QGridLayout(Panel2);
  p2->setContentsMargins(6, 2, 6, 2);
  RzButton2 = MakeButton(Panel2, "RzButton2", "Auto");
  RzButton3 = MakeButton(Panel2, "RzButton3", "Версия RM");
  RzButton4 = MakeButton(Panel2, "RzButton4", "Версия BootLdr");
  RzButton5 = MakeButton(Panel2, "RzButton5", "Upload FW");
  RzButton6 = MakeButton(Panel2, "RzButton6", "Переход в Loader");
  RzButton7 = MakeButton(Panel2, "RzButton7", "Выход из Loader");
  RzButton9 = MakeButton(Panel2, "RzButton9", "CMD Line Help");
  RzButton10 = MakeButton(Panel2, "RzButton10", "Stop");
  p2->addWidget(RzButton2, 0, 0);
  p2->addWidget(RzButton3, 0, 1);
  p2->addWidget(RzButton4, 0, 2);
  p2->addWidget(RzButton10, 0, 3);
  p2->addWidget(RzButton5, 1, 0);
  p2->addWidget(RzButton6, 1, 1);
  p2->addWidget(RzButton7, 1, 2);
  p2->addWidget(RzButton9, 1, 3);

  OpenDialog1.Title = "Открыть firmware файл...";
  OpenDialog1.Filter = "Firmware file (*.fw)|*.fw";
  OpenDialog1.DefaultExt = "*.fw";

  // Every button's action runs guarded: an exception escaping a slot would
  // end the program.
  auto onClick = [this](QPushButton* button, void (TForm1::*action)()) {
    connect(button, &QPushButton::clicked, this, [this, action] { Guarded([this, action] { (this->*action)(); }); });
  };
  onClick(RzButton1, &TForm1::RzButton1Click);
  onClick(RzButton2, &TForm1::RzButton2Click);
  onClick(RzButton3, &TForm1::RzButton3Click);
  onClick(RzButton4, &TForm1::RzButton4Click);
  onClick(RzButton5, &TForm1::RzButton5Click);
  onClick(RzButton6, &TForm1::RzButton6Click);
  onClick(RzButton7, &TForm1::RzButton7Click);
  onClick(RzButton8, &TForm1::RzButton8Click);
  onClick(RzButton9, &TForm1::RzButton9Click);
  onClick(RzButton10, &TForm1::RzButton10Click);
  connect(SE_Timeout, &QSpinBox::valueChanged, this, &TForm1::SE_TimeoutChange);
}

void TForm1::LoadSettings() {
  const IniFile& s = FSettings;
  // The stored place is bounded by the screen it lands on (and the size by
  // the window's minimum): a damaged or foreign file must not give a window
  // that cannot be painted or reached.
  FPlace.ReadFrom(s, kFormSection);
  SE_Timeout->setValue(s.ReadInteger(kFormSection, "SE_Timeout.Value", SE_Timeout->value()));

  LE->setText(ToQString(s.ReadString(kCommon, "FW file", "")));
  std::vector<std::string> ports;
  EnumSerialPorts(ports);
  for (const auto& p : ports) CB_Port->addItem(ToQString(p));
  CB_Port->setEditText(ToQString(s.ReadString(kCommon, "Port", "COM1")));
  CB_BaudRate->setCurrentIndex(std::clamp(s.ReadInteger(kCommon, "Baud rate", 6), 0, 7));
  CB_ForceHighSpeed->setChecked(s.ReadBool(kCommon, "ForceHighSpeed", true));
  OpenDialog1.InitialDir = s.ReadString(kCommon, "Open file Dlg last dir", FOptions.ProgramDir);
}

void TForm1::SaveSettings() {
  auto root = NewBinaryRoot();
  FProcedure->Logger()->SaveSettings(root);
  IniFile& s = FSettings;
  s.WriteString(kCommon, "Logger settings", root->SaveToHex());
  // Whole, however it was entered: a relative name would mean another file
  // to a run started in another folder.
  s.WriteString(kCommon, "FW file", AbsoluteFilePath(LE->text().toStdString()));
  s.WriteString(kCommon, "Open file Dlg last dir", OpenDialog1.InitialDir);
  s.WriteString(kCommon, "Port", CB_Port->currentText().toStdString());
  s.WriteBool(kCommon, "ForceHighSpeed", CB_ForceHighSpeed->isChecked());
  s.WriteInteger(kCommon, "Baud rate", CB_BaudRate->currentIndex());
  FPlace.WriteTo(s, kFormSection);
  s.WriteInteger(kFormSection, "SE_Timeout.Value", SE_Timeout->value());
  FSettingsSaved = true;
  if (FSettings.FileName().empty() || FSettingsUnreadable) return;
  const std::string reason = FSettings.SaveWithReason();
  if (reason.empty()) return;
  // The next run would go on with what the file held before (another
  // firmware file, another port): whoever is there is told.
  const std::string text = SettingsNotSavedText(reason);
  FProcedure->Logger()->AddNode(text);
  if (FOptions.Headless) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  } else {
    FNotifier->MessageBox(text, windowTitle().toStdString(), MB_OK | MB_ICONWARNING);
  }
}

TUpdateControls TForm1::ReadControls() const {
  TUpdateControls c = FProcedure->Controls();
  c.PortName = CB_Port->currentText().toStdString();
  c.BaudRateIndex = CB_BaudRate->currentIndex();
  c.FirmwareFile = LE->text().toStdString();
  c.ForceHighSpeed = CB_ForceHighSpeed->isChecked();
  return c;
}

void TForm1::PushControls() { FProcedure->SetControls(ReadControls()); }

void TForm1::ShowControls(const TUpdateControls& c) {
  const QSignalBlocker b1(CB_Port), b2(CB_BaudRate), b3(LE), b4(CB_ForceHighSpeed), b5(SE_Timeout);
  if (CB_Port->currentText() != ToQString(c.PortName)) CB_Port->setEditText(ToQString(c.PortName));
  if (c.BaudRateIndex >= 0 && c.BaudRateIndex < CB_BaudRate->count()) CB_BaudRate->setCurrentIndex(c.BaudRateIndex);
  LE->setText(ToQString(c.FirmwareFile));
  CB_ForceHighSpeed->setChecked(c.ForceHighSpeed);
  // The spin edit shows what its range allows; the updater keeps the
  // time-out it was given.
  SE_Timeout->setValue(c.TimeOutMs);
}

void TForm1::BusyChanged(bool ABusy) {
  for (QPushButton* b : {RzButton2, RzButton3, RzButton4, RzButton5, RzButton6, RzButton7, RzButton8})
    b->setEnabled(!ABusy);
  if (ABusy) {
    FLastStage = TUpdateStage::Asking;
    FStoppedForClose = false;
    return;
  }
  if (FCloseQuestion) {
    // The step has ended: the window closes whatever the answer would be.
    QObject::disconnect(FCloseQuestion, nullptr, nullptr, nullptr);
    delete FCloseQuestion.data();
  }
  if (!FCloseWhenIdle) return;
  // Whoever closed the window and let the step go on (to keep the device
  // whole) must not take a step that failed for one that ended well: the
  // log that says so goes with the window, so a box says it first. A run
  // without a display has nobody to answer a box; its log and exit status
  // tell it.
  std::string failure;
  if (!FStoppedForClose && !FOptions.Headless && FProcedure->ExitStatus() != 0) {
    std::string step;
    if (const auto top = FProcedure->Logger()->Children(); top && top->Count() > 0)
      if (const auto node = std::dynamic_pointer_cast<ILogNode>(top->Get(top->Count() - 1))) step = node->Caption();
    failure = StepFailedBeforeCloseText(FLastStage, step, FProcedure->LastStepResult().Text);
  }
  CloseLater(failure);
}

void TForm1::CloseLater(const std::string& AFailure) {
  // A window that another close has closed meanwhile (the user's and the
  // command line's after one run) is not closed, and saved, again.
  QMetaObject::invokeMethod(
      this,
      [this, AFailure] {
        if (!isVisible()) return;
        if (!AFailure.empty()) FNotifier->MessageBox(AFailure, windowTitle().toStdString(), MB_OK | MB_ICONERROR);
        if (isVisible()) close();
      },
      Qt::QueuedConnection);
}

void TForm1::StageChanged(TUpdateStage AStage) {
  FLastStage = AStage;
  if (!FCloseQuestion) return;
  if (const char* question = CloseDuringStepQuestion(AStage)) FCloseQuestion->setText(QString::fromUtf8(question));
}

void TForm1::RunStep(bool AApplyPortSettings, const std::function<void()>& AStep) {
  if (FProcedure->Busy()) return;
  PushControls();
  if (AApplyPortSettings) FProcedure->ApplyPortSettings();
  AStep();
}

void TForm1::RzButton2Click() {
  RunStep(true, [this] { FProcedure->AutoProgram(0, 115200); });
}
void TForm1::RzButton3Click() {
  RunStep(true, [this] { FProcedure->ReadMainVersionStep(); });
}
void TForm1::RzButton4Click() {
  RunStep(true, [this] { FProcedure->ReadLoaderVersionStep(); });
}
void TForm1::RzButton5Click() {
  RunStep(true, [this] { FProcedure->UploadStep(); });
}
void TForm1::RzButton6Click() {
  RunStep(true, [this] { FProcedure->EnterLoaderStep(); });
}
void TForm1::RzButton7Click() {
  RunStep(true, [this] { FProcedure->ExitLoaderStep(); });
}
void TForm1::RzButton8Click() {
  RunStep(false, [this] { FProcedure->DetectSpeed(0, 115200); });
}
void TForm1::Guarded(const std::function<void()>& AAction) {
  zem::Guarded(
      AAction,
      [this](const std::string& error) {
        FNotifier->MessageBox(error, windowTitle().toStdString(), MB_OK | MB_ICONERROR);
      },
      "Ошибка связи");
}

void TForm1::RzButton9Click() { ShowCommandLineHelp(this); }
void TForm1::RzButton10Click() { FProcedure->Stop(); }

void TForm1::SE_TimeoutChange() { FProcedure->SetTimeOut(SE_Timeout->value()); }

void TForm1::LEDblClick() {
  FileDialogRequest r = OpenDialog1;
  const std::string name = LE->text().toStdString();
  r.FileName = name;
  // The folder as the system resolves it, and the file in it: the dialog
  // folds a path lexically, and after a link to a folder "lnk/.." would
  // become the folder that holds the link, with another file of the same
  // name there selected in place of the one the field names.
  const std::filesystem::path named(name);
  std::error_code ec;
  const std::string folder =
      named.has_parent_path() ? std::filesystem::canonical(named.parent_path(), ec).string() : std::string();
  if (!ec && DirExists(folder)) {
    r.InitialDir = folder;
    r.FileName = (std::filesystem::path(folder) / named.filename()).string();
  } else if (DirExists(OpenDialog1.InitialDir)) {
    r.InitialDir = OpenDialog1.InitialDir;
  } else if (DirExists(FOptions.ProgramDir)) {
    r.InitialDir = FOptions.ProgramDir;
  } else {
    r.InitialDir.clear();
  }
  OpenDialog1.InitialDir = r.InitialDir;
  std::string path;
  // Kept whole: a relative name would mean another file in another folder.
  if (FChooser->ChooseOpen(r, path)) LE->setText(ToQString(AbsoluteFilePath(path)));
}

void TForm1::ProcessCommandLine() {
  std::vector<std::string> arguments;
  for (int i = 1; i < FOptions.Arguments.size(); ++i) arguments.push_back(FOptions.Arguments[i].toStdString());
  const TUpdaterCommandLine commandLine = ReadUpdaterCommandLine(arguments);
  if (FProcedure->Busy()) return;
  PushControls();
  // Nobody sees a window here: the run tells its log on standard error as
  // it goes, and the program ends after it.
  const bool report = FOptions.Headless && commandLine.RunRequested;
  if (report) {
    FProcedure->Logger()->OnNodeFinished = [](const LogNodePtr& node) {
      std::fprintf(stderr, "%s\n", LogEntryLine(node).c_str());
      std::fflush(stderr);
    };
  }
  FRun = FProcedure->ProcessCommandLine(commandLine);
  if (report) FProcedure->Logger()->OnNodeFinished = nullptr;
  FCommandLineDone = true;
  if (FRun.CloseWindow || (report && FRun.Ran)) CloseLater();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FProcedure->Busy()) {
    // The step waits on this thread's stack: the window closes after it.
    event->ignore();
    FCloseWhenIdle = true;
    const char* question = CloseDuringStepQuestion(FProcedure->Stage());
    if (!question) {
      // It only asks the device: a stop leaves nothing undone.
      FStoppedForClose = true;
      FProcedure->Stop();
      return;
    }
    // Stopped now, the device could stay in its loader, with the new
    // program written in part: the step goes on unless the user says
    // otherwise. The question does not wait for its answer here: the step
    // waits further down this stack and would stand still under a box that
    // did.
    if (!FCloseQuestion)
      FCloseQuestion = OpenMessageBox(this, question, windowTitle().toStdString(),
                                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, [this](int answer) {
                                        if (answer == IDYES && FProcedure->Busy()) {
                                          FStoppedForClose = true;
                                          FProcedure->Stop();
                                        }
                                      });
    return;
  }
  // Saved now, while a failure can still be shown over the window.
  SaveSettings();
  event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LE && event->type() == QEvent::MouseButtonDblClick) {
    LEDblClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zem
