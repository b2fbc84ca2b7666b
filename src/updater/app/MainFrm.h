#pragma once
// Pendrel's main window: the link settings, the firmware file, the
// operation buttons and the action log. The buttons and the command line
// drive one TUpdateProcedure; while one of its steps runs, every operation
// button but Stop is disabled and the window will not close: a close asked
// for meanwhile closes the window once the step has ended. Where a stop
// would leave something undone on the device (its loader entered or left,
// firmware going in), it asks first and the step goes on unless the user
// says to stop it; where the step only asks the device (the speed search, a
// version read), the step is stopped. A step the close let go on that then
// does not end well is told in a box before the window closes: the log,
// which says it too, goes with the window.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "updater/UpdateProcedure.h"
#include "updater/app/ActionLogFrame.h"
#include "gui/QtUserInterface.h"

namespace zem {

struct TForm1Options {
  // The program's arguments, the program itself first, each as the system
  // handed it over.
  QStringList Arguments;
  // The settings file (the program's path with ".settings"), and where it
  // is read from while it does not exist (IniFile::SettingsLocationOf).
  SettingsLocation SettingsFile;
  // The program's folder: the file dialog's last resort.
  std::string ProgramDir;
  // Message boxes and the file dialog; none: Qt's own.
  std::shared_ptr<UserNotifier> Notifier;
  std::shared_ptr<FileChooser> Chooser;
  // No display can show the window (the offscreen platform): a run from the
  // command line tells each finished log entry on standard error and the
  // window closes after it, whatever its outcome. The window's place in the
  // settings file stays as the file holds it.
  bool Headless = false;
};

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(TForm1Options AOptions, QWidget* parent = nullptr);
  // Saves the settings unless closing has saved them.
  ~TForm1() override;

  TUpdateProcedure& Procedure() { return *FProcedure; }
  TActionLog_Frame* LogFrame() const { return FLogFrame; }
  // The process exit status: that of the last run (the command line's or a
  // button's), 0 when nothing ran.
  int ExitStatus() const { return FProcedure->ExitStatus(); }
  // The settings file exists but could not be read: it is left as it is.
  bool SettingsUnreadable() const { return FSettingsUnreadable; }
  // The command line has been handled (and its run, if any, is over).
  bool CommandLineDone() const { return FCommandLineDone; }
  const TCommandLineRun& CommandLineRun() const { return FRun; }

  QFrame* Panel1;
  QFrame* Panel2;
  QFrame* Panel3;
  QGroupBox* RzGroupBox1;
  QComboBox* CB_Port;
  QComboBox* CB_BaudRate;
  QSpinBox* SE_Timeout;
  QPushButton* RzButton8;
  QLabel* Label1;
  QLineEdit* LE;
  QPushButton* RzButton1;
  QCheckBox* CB_ForceHighSpeed;
  QCheckBox* ContinueCB;
  QSpinBox* SE_BlockNum;
  QPushButton* RzButton2;
  QPushButton* RzButton3;
  QPushButton* RzButton4;
  QPushButton* RzButton5;
  QPushButton* RzButton6;
  QPushButton* RzButton7;
  QPushButton* RzButton9;
  QPushButton* RzButton10;
  // The file dialog's settings.
  FileDialogRequest OpenDialog1;

 public slots:
  void LEDblClick();
  void RzButton1Click() { LEDblClick(); }
  void RzButton2Click();
  void RzButton3Click();
  void RzButton4Click();
  void RzButton5Click();
  void RzButton6Click();
  void RzButton7Click();
  void RzButton8Click();
  void RzButton9Click();
  void RzButton10Click();
  void SE_TimeoutChange();
  // The handler of the message the window posts itself on start.
  void ProcessCommandLine();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LoadSettings();
  // Writes the controls into the settings file and saves it; a save that
  // fails is told in the log and on standard error without a display, in a
  // message box with one.
  void SaveSettings();
  // The controls as the procedure takes them (its time-out stays its own:
  // the command line may have set one below the spin edit's range).
  TUpdateControls ReadControls() const;
  void PushControls();
  void ShowControls(const TUpdateControls& AControls);
  void BusyChanged(bool ABusy);
  // The question a close asked while the step runs says what a stop at
  // this stage leaves undone.
  void StageChanged(TUpdateStage AStage);
  // Closes the window once the events posted before have been handled
  // (the step's stack has unwound); AFailure, when given, is shown in a box
  // first.
  void CloseLater(const std::string& AFailure = std::string());
  // Runs a button's action; an exception leaving it is told in a message box.
  void Guarded(const std::function<void()>& AAction);
  // Runs a button's step unless one is running.
  void RunStep(bool AApplyPortSettings, const std::function<void()>& AStep);

  TForm1Options FOptions;
  IniFile FSettings;
  // The window's own place, stored only from a run that showed it on a
  // display: a run without one keeps the place the file holds.
  WindowPlace FPlace;
  std::unique_ptr<TUpdateProcedure> FProcedure;
  TActionLog_Frame* FLogFrame = nullptr;
  std::shared_ptr<UserNotifier> FNotifier;
  std::shared_ptr<FileChooser> FChooser;
  TCommandLineRun FRun;
  bool FCommandLineDone = false;
  bool FCloseWhenIdle = false;
  // Asked when the window was closed during a step that changes the device;
  // withdrawn when the step ends unanswered.
  QPointer<QMessageBox> FCloseQuestion;
  // The running step was stopped by the close (no question, or "Да"): its
  // end is what the user asked for and needs no box.
  bool FStoppedForClose = false;
  // The last stage the running (or last) step reached.
  TUpdateStage FLastStage = TUpdateStage::Asking;
  bool FSettingsUnreadable = false;
  bool FSettingsSaved = false;
  // When the window last processed its events inside a device wait.
  QElapsedTimer FEventsProcessed;
};

}  // namespace zem
