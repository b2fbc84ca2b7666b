#pragma once
// "Терминал": a byte-level terminal on the configurator's port. It shows every
// block received and sent on the port, sends a buffer typed as text or hex,
// builds test frames for the controller and several meters, computes their
// checksums, keeps ten macros, saves the view and starts a calculator.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "configurator/TermLogic.h"
#include "core/Port.h"
#include "configurator/MainFormLogic.h"
#include "gui/QtUserInterface.h"
#include "platform/UserInterface.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace zem {

class TForm1;
class THexView;

class TTermForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kStorageSection = "TermForm";

  // port: the program's port, listened to through the terminal's own link.
  // portDialog: the main window's port dialog, for "Порт". settingsFile: the
  // program's settings file (empty: nothing is restored or stored).
  TTermForm(TCustomPort* port, std::function<void()> portDialog, SettingsLocation settingsFile,
            QWidget* parent = nullptr);
  ~TTermForm() override;

  // Message boxes and the save dialog go through these; the defaults show Qt
  // windows.
  void SetNotifier(std::shared_ptr<UserNotifier> notifier) { notifier_ = std::move(notifier); }
  // Where a failed save of the window's settings is told (by default on
  // stderr and in a box of the window's own).
  void SetSaveTeller(std::shared_ptr<TSettingsSaveTeller> teller) { saveTeller_ = std::move(teller); }
  void SetFileChooser(std::shared_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

  TermFormat Format() const;
  // The program sets the format: the buffer is not converted.
  void SetFormat(TermFormat format);
  // The buffer's bytes (ASCII: its text in Windows-1251; BIN: its hex text).
  std::string BufferBytes() const;
  void SetBufferBytes(const std::string& bytes);
  // The buffer := the hex of bytes, format := BIN, without converting again.
  void SetBinaryBuffer(const std::string& bytes);
  // The view's selection as raw characters (ASCII) or hex (BIN).
  std::string GetViewSelection() const;
  void AppendToView(const std::string& data, bool sent);
  // Shows what the port's blocks left in the inbox (GUI thread).
  void TakeInbox();

  const TTermMacros& Macros() const { return macros_; }

  // Shows the window. At its first showing it opens beside owner, inside
  // the screen, cut down to the side with room where no side has room for
  // all of it; a place from the settings file is kept instead where it
  // leaves owner clear. Later showings keep the window where it is.
  void ShowBeside(const TForm1& owner);

  // Operations of the buttons and menus.
  void SendButtonClick();
  // The person picks a format: the buffer is converted when it changes the
  // format, and left as it is when that format is already the buffer's.
  void FormatRadioGroupClick(TermFormat to);
  void CopyForSend();
  void ClearView();
  void SaveView();
  void ShowChecksum();
  void StartCalculator();
  void SelectMacro(int i);
  void SaveMacro(int i);
  // The test frames; each asks the number dialog first.
  void TestZem();
  void TestMerc200();
  void TestMerc230();
  void TestPSC();
  void TestSET_CS();
  void TestSET_CRC();
  void CE68__Test();

  THexView* MPHexEditorEx1;
  QLineEdit* ToSendEdit;
  QGroupBox* FormatRadioGroup;
  QRadioButton* AsciiRadio;
  QRadioButton* BinRadio;
  QPushButton* SendButton;
  QPushButton* PortButton;
  QPushButton* CalcButton;
  QPushButton* Button1;
  QMenu* ViewMenu;    // the view's pop-up menu
  QMenu* BufferMenu;  // the buffer's pop-up menu, also under "Макро"
  QMenu* SelectMacroMenu;
  QMenu* SaveMacroMenu;
  TPortLink PortLink1;
  FileDialogRequest SaveDialog;

 private:
  bool positioned_ = false;  // placed by an earlier showing
  bool restored_ = false;    // the settings file gave the place (see ShowBeside)
  WindowPlace place_{*this};  // stored only once shown in this session
  void BuildMacroMenus();
  void RestoreStorage();
  void SaveStorage();
  void Message(const std::string& text, unsigned flags);
  int AskNumber(int kind);

  TCustomPort* port_;
  std::function<void()> portDialog_;
  SettingsLocation settingsFile_;
  std::shared_ptr<UserNotifier> notifier_;
  std::shared_ptr<TSettingsSaveTeller> saveTeller_;
  std::shared_ptr<FileChooser> chooser_;
  TTermMacros macros_;
  TTermInbox inbox_;
  // The format the buffer's text is written in: the last one set or picked.
  TermFormat bufferFormat_ = TermFormat::Ascii;
};

}  // namespace zem
