#pragma once
// Shared pieces of the configurator's window tests: one QApplication on the
// offscreen platform, an event pump with a deadline, and recording stand-ins
// for message boxes and file dialogs.

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

namespace zem::testing {

inline QApplication& TestApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "telmont_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a QApplication torn down by the exit handlers would
  // outlive Qt's own globals and crash the process after the tests passed.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Processes events until done() or the time-out; the result of done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class RecordingNotifier : public UserNotifier {
 public:
  int MessageBox(const std::string& AText, const std::string& ACaption, unsigned AFlags) override {
    std::lock_guard<std::mutex> lock(mu);
    texts.push_back(AText);
    return IDOK;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mu);
    return texts;
  }
  std::mutex mu;
  std::vector<std::string> texts;
};

class FixedFileChooser : public FileChooser {
 public:
  explicit FixedFileChooser(std::string path) : path_(std::move(path)) {}
  bool ChooseOpen(const FileDialogRequest& r, std::string& p) override { return Choose(r, p); }
  bool ChooseSave(const FileDialogRequest& r, std::string& p) override { return Choose(r, p); }
  FileDialogRequest last;

 private:
  bool Choose(const FileDialogRequest& r, std::string& p) {
    last = r;
    if (path_.empty()) return false;
    p = path_;
    return true;
  }
  std::string path_;
};

}  // namespace zem::testing
