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
#include "platform/UserInterface.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace zem {

class THexView;

class TTermForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kStorageSection = "TermForm";

  // port: the program's port, listened to through the terminal's own link.
  // portDialog: the main window's port dialog, for "Порт". settingsFile: the
  // program's settings file (empty: nothing is restored or stored).
  TTermForm(TCustomPort* port, std::function<void()> portDialog, std::string settingsFile,
            QWidget* parent = nullptr);
  ~TTermForm() override;

  // Message boxes and the save dialog go through these; the defaults show Qt
  // windows.
  void SetNotifier(std::shared_ptr<UserNotifier> notifier) { notifier_ = std::move(notifier); }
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
  // Port blocks on their way to the view.
  const TTermInbox& Inbox() const { return inbox_; }

  const TTermMacros& Macros() const { return macros_; }

  // Shows the window; one never placed before (by the settings file or an
  // earlier showing) opens beside owner, inside the screen.
  void ShowBeside(const QWidget& owner);

  // Operations of the buttons and menus.
  void SendButtonClick();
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
  bool positioned_ = false;
  void BuildMacroMenus();
  void RestoreStorage();
  void SaveStorage();
  void Message(const std::string& text, unsigned flags);
  int AskNumber(int kind);

  TCustomPort* port_;
  std::function<void()> portDialog_;
  std::string settingsFile_;
  std::shared_ptr<UserNotifier> notifier_;
  std::shared_ptr<FileChooser> chooser_;
  TTermMacros macros_;
  TTermInbox inbox_;
};

}  // namespace zem
