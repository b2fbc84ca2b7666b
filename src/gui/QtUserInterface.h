#pragma once
// The Qt support both programs' windows share: the Qt message box and file
// dialog behind the library's UserNotifier and FileChooser, the wait hook
// that keeps the windows alive while a device request waits, and the guard
// that turns an exception leaving a slot into a message.

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/UserInterface.h"

namespace zem {

class QtUserNotifier : public UserNotifier {
 public:
  explicit QtUserNotifier(QWidget* parent = nullptr) : parent_(parent) {}
  int MessageBox(const std::string& AText, const std::string& ACaption, unsigned AFlags) override;

 private:
  QWidget* parent_;
};

class QtFileChooser : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
  bool ChooseOpen(const FileDialogRequest& ARequest, std::string& APath) override;
  bool ChooseSave(const FileDialogRequest& ARequest, std::string& APath) override;

 private:
  QWidget* parent_;
};

// A filter such as "Log (*.bin)|bin|Все (*.*)|*.*" as a Qt name filter list:
// each pair's text, its pattern ("bin" meaning "*.bin") put in brackets when
// the text holds none or another one.
QString QtNameFilters(const std::string& filter);

// A default extension as Qt's dialog takes it: "*.fw", ".fw" and "fw" are
// all "fw".
QString QtDefaultSuffix(const std::string& ext);

// Installs the process-wide wait hook of the request engine: between its
// wait steps the pending Qt events are processed, so that Stop and the log
// stay live. A request waiting on another thread leaves the GUI's events
// alone.
void InstallQtWaitHook();
// Removes it again (before the application goes).
void RemoveQtWaitHook();

// Runs a slot's action. An exception leaving it would end the program
// inside Qt's event loop, so it is caught here and its text (fallback when
// it has none) handed to report; the window stays usable. Returns whether
// the action ended normally.
bool Guarded(const std::function<void()>& action, const std::function<void(const std::string&)>& report,
             const std::string& fallback);

}  // namespace zem
