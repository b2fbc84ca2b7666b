#pragma once

// Message boxes and file dialogs reach the library only through these two
// small interfaces. The programs install implementations that show Qt
// dialogs; tests and unattended runs install their own (or none), so that
// nothing ever blocks on a modal window.

#include <memory>
#include <string>

namespace zem {

// Box flags (the buttons and the icon, combined with |) and the answers.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_RETRYCANCEL = 0x05;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// The second button is the default one (No of MB_YESNO).
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class UserNotifier {
 public:
  virtual ~UserNotifier() = default;
  // Shows a message box (UTF-8 text and caption, MB_* flags) and returns
  // the answer (ID*).
  virtual int MessageBox(const std::string& AText, const std::string& ACaption, unsigned AFlags) = 0;
};

struct FileDialogRequest {
  std::string Title;
  std::string Filter;      // e.g. "Файлы прошивки (*.fw)|*.fw|Все файлы (*.*)|*.*"
  std::string DefaultExt;  // without the dot
  std::string InitialDir;
  std::string FileName;    // proposed name
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Return true and the chosen path, or false when the user cancelled.
  virtual bool ChooseOpen(const FileDialogRequest& ARequest, std::string& APath) = 0;
  virtual bool ChooseSave(const FileDialogRequest& ARequest, std::string& APath) = 0;
};

// The process-wide notifier used where no object-specific one was given.
// None is installed by default: code that would show a box then shows
// nothing.
void SetDefaultUserNotifier(std::shared_ptr<UserNotifier> ANotifier);
std::shared_ptr<UserNotifier> DefaultUserNotifier();

}  // namespace zem
