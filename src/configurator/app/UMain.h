#pragma once
// "Конфигуратор GPRS": the configurator's main window. It owns the program's
// one port (a serial line or a TCP/UDP connection, by its name), the radio
// module device and the modem driver on that port, and the current module
// configuration; it reads and writes the module, loads and saves "*.map"
// files, and opens the variant editor, the port, dial and modem windows and
// the terminal.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "configurator/MainFormLogic.h"
#include "configurator/Modem.h"
#include "configurator/SocketPort.h"
#include "platform/UserInterface.h"
#include "radio/rm_net_impl.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace zem {

class TModemInitVarsForm;
class TPortConfigForm;
class TDialForm1;
class TModemForm;
class TTermForm;
class TNetNumForm;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Конфигуратор GPRS";

  // Set-up (the program's FormCreate): the device, the settings file, the
  // device bound to the port (address 255, one attempt, packet framing), its
  // log events, and the port opened. A port that cannot be opened is told
  // in a message box; the window opens all the same. notifier: where the
  // message boxes go (null: Qt boxes).
  explicit TForm1(SettingsLocation settingsFile, std::shared_ptr<UserNotifier> notifier = nullptr,
                  QWidget* parent = nullptr);
  // Saves the settings.
  ~TForm1() override;

  // The other windows, created after this one.
  void SetForms(TModemInitVarsForm* vars, TPortConfigForm* portConfig, TDialForm1* dial, TModemForm* modem,
                TTermForm* term);
  void SetFileChooser(std::shared_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }
  // Run while a dialog is shown modally; tests answer it there instead.
  std::function<int(QDialog*)> ExecDialog;

  void LoadSettings();
  void SaveSettings();
  void ConfigToForm();
  void FormToConfig();
  TMainFields FormFields() const;
  void ShowFields(const TMainFields& fields);

  // Buttons.
  void Button7Click();                // "Порт"
  void ModemSpeedButtonClick();       // dial
  void HungUpSpeedButtonClick();      // hang up
  void Button6Click();                // "Чтение с устройства"
  void Button5Click();                // "Запись в устройство"
  void Button4Click();                // "Чтение из файла"
  void Button3Click();                // "Запись в файл"
  void RxSpeedButton2Click();         // "Тест"
  void RxSpeedButton4Click();         // "About"
  void RxSpeedButton3Click();         // "Терм"
  void Button2Click();                // "Фреймы"
  void Btn_NewConfClick();            // "Очистка"

  // Runs a button's action at the slot boundary: an exception from the
  // library (a socket port whose connection has gone, a socket error) is
  // logged and told through the notifier, and the window stays usable.
  void Guarded(const std::function<void()>& action);

  bool Busy() const { return busy_; }
  const std::string& SettingsFile() const { return settingsFile_.File; }
  // The settings file exists but could not be read at start: it is told
  // once and never saved over.
  bool SettingsUnreadable() const { return settingsUnreadable_; }
  // Tells a failed save of the settings file (in the log, on stderr and in a
  // box); the other windows that save into the file tell through it too.
  const std::shared_ptr<TSettingsSaveTeller>& SaveTeller() const { return saveTeller_; }

  // The pause between closing and reopening the port after the port dialog.
  int PortReopenDelayMs = 1500;

  TSocketPort Port;
  TRM6150 Device;
  TModem Modem1;
  std::shared_ptr<IRMConfig> Config;
  // False while Config came from an image that was not read whole.
  bool ConfigWhole = true;
  // Where Config was read from, as the messages say it ("из устройства",
  // "из файла ...").
  std::string ConfigSource;
  // The image bytes Config was read from, as they came (while not whole, a
  // save writes these).
  std::string ConfigImage;
  FileDialogRequest OpenDialog;
  FileDialogRequest SaveDialog;

  QToolButton* RxSpeedButton1;
  QToolButton* ModemSpeedButton;
  QToolButton* HungUpSpeedButton;
  QToolButton* GetSchemeButton;
  QToolButton* SetSchemeButton;
  QToolButton* LoadSchemeRxSpeedButton;
  QToolButton* SaveSchemeRxSpeedButton;
  QToolButton* RxSpeedButton2;
  QToolButton* RxSpeedButton4;
  QToolButton* RxSpeedButton3;
  QSpinBox* SE_SerialNum;
  QSpinBox* SE_CUNetAddr;
  QComboBox* CB_CBaudRate;
  QComboBox* CB_Format;
  QSpinBox* SE_Rein;
  QSpinBox* SE_BytePause;
  QSpinBox* SE_RestartCout;
  QCheckBox* CB_IgnoreCD;
  QPushButton* Button2;
  QPushButton* Btn_NewConf;
  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo3;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class BusyScope;
  bool closePending_ = false;  // closed while busy: close once the operation stops
  bool stoppedForClose_ = false;  // the running operation was stopped by that close
  bool writing_ = false;          // "Запись в устройство" runs
  TWriteStage writeStage_ = TWriteStage::Writing;  // where that write is, for the close question
  bool serviceModeTaken_ = false;                  // ... and whether the module took the service mode
  QPointer<QMessageBox> closeQuestion_;  // the question about closing during a write, while shown
  // The caption of the device operation under way, which heads its lines in
  // the wait-progress log once it first waits, and whether it does already.
  const char* operationCaption_ = nullptr;
  bool operationCaptionShown_ = false;
  // The operation under way was stopped by a close: it ends as soon as it
  // can, without a box about it.
  void StopForClose();
  void LogDetail(TCustomDevice* ADevice, TDeviceDetailMode AMode, const std::string& AStr, int32_t ATryNumber);
  void ShowWaitProgress(TCustomDevice* ADevice, TExtWaitProcParams& AParams);
  void Log(const std::string& line);
  int Message(const std::string& text, const std::string& caption, unsigned flags);
  void OpenPort();
  // Shows a configuration just read or loaded (whole or not, from source,
  // parsed from image) and tells what the fields cannot show of it.
  void TakeReadConfig(bool whole, std::string source, std::string image);
  // A read or load begins: there is no configuration (the fields keep their
  // values) until it succeeds, and nothing is written meanwhile.
  void DropConfig();
  // False, after telling why in the log and a box, when there is no
  // configuration to write to the module or a file.
  bool HaveConfigToWrite();
  // The configuration was changed since it was read (its fields or its
  // variants).
  bool ChangedSinceRead() const;
  int Exec(QDialog* dialog);

  SettingsLocation settingsFile_;
  std::shared_ptr<UserNotifier> notifier_;
  std::shared_ptr<FileChooser> chooser_;
  TModemInitVarsForm* varsForm_ = nullptr;
  TPortConfigForm* portConfigForm_ = nullptr;
  TDialForm1* dialForm_ = nullptr;
  TModemForm* modemForm_ = nullptr;
  TTermForm* termForm_ = nullptr;
  std::shared_ptr<TSettingsSaveTeller> saveTeller_;
  bool busy_ = false;
  bool settingsUnreadable_ = false;
  std::shared_ptr<IRMConfig> readConfig_;  // Config as it was read, and the fields it showed
  TMainFields readFields_;
  // The log's last line, while it is the result an action of the device
  // ended with.
  std::optional<std::string> lastResultLine_;
  // Tells the log's lines while a version read ("Тест") runs.
  std::optional<TVersionReadLog> versionReadLog_;
};

// The program's windows, created in the program's order: the main window,
// the variant editor, the port dialog, the dial dialog, the modem window, the
// terminal, the number dialog. Destroyed in the reverse order.
struct TTelmontForms {
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TModemInitVarsForm> ModemInitVarsForm;
  std::unique_ptr<TPortConfigForm> PortConfigForm;
  std::unique_ptr<TDialForm1> DialForm1;
  std::unique_ptr<TModemForm> ModemForm;
  std::unique_ptr<TTermForm> TermForm;
  TNetNumForm* NetNumForm = nullptr;  // the program's one, see EnsureNetNumForm
  ~TTelmontForms();
};
std::unique_ptr<TTelmontForms> CreateTelmontForms(const SettingsLocation& settingsFile,
                                                  std::shared_ptr<UserNotifier> notifier = nullptr);

}  // namespace zem
