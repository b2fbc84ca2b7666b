#pragma once
// Qt implementations of the library's message-box and file-dialog interfaces,
// for the configurator's windows.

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

// "Log (*.bin)|bin|Все (*.*)|*.*" as a Qt name filter list: each pair's text,
// with its pattern added in brackets when the text holds none.
QString QtNameFilters(const std::string& filter);

}  // namespace zem
