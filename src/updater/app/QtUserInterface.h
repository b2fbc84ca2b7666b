#pragma once
// Qt stand-ins for the library's message boxes and file dialogs, and the
// wait hook that keeps the window alive while a device request waits.

#include <QWidget>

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

// "Firmware file (*.fw)|*.fw" as a Qt name filter list.
QString QtNameFilters(const std::string& filter);

// Installs the process-wide wait hook of the request engine: between its
// wait steps the pending Qt events are processed, so that Stop and the log
// stay live. Only the GUI thread may wait with it installed.
void InstallQtWaitHook();

}  // namespace zem
