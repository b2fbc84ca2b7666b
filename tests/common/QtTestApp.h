#pragma once

// Shared pieces of the two programs' window tests: one QApplication on the
// offscreen platform, an event pump with a deadline, and a file dialog
// stand-in that answers with a fixed path.

#include <QApplication>
#include <QAbstractSpinBox>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/RecordingNotifier.h"
#include "platform/UserInterface.h"

namespace zem::testing {

// The test program's one QApplication, created on first use under the given
// program name; setUp runs once, right after it is created.
inline QApplication& StartTestApp(const char* name, const std::function<void()>& setUp = {}) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static std::string program = name;
  static char* argv[] = {program.data(), nullptr};
  // Never destroyed: a QApplication torn down by the exit handlers would
  // outlive Qt's own globals and crash the process after the tests passed.
  static QApplication* app = new QApplication(argc, argv);
  if (setUp) setUp();
  return *app;
}

// Processes events until done() or the time-out; the result of done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Types text into a spin edit key by key, as a user does, over its selection.
inline void TypeInto(QAbstractSpinBox& s, const QString& text) {
  s.selectAll();
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&s, &press);
  }
}

// Answers every file dialog with path (an empty path cancels it), and keeps
// the last request and the number of dialogs asked for.
class FixedFileChooser : public FileChooser {
 public:
  explicit FixedFileChooser(std::string path) : path_(std::move(path)) {}
  bool ChooseOpen(const FileDialogRequest& r, std::string& p) override { return Choose(r, p); }
  bool ChooseSave(const FileDialogRequest& r, std::string& p) override { return Choose(r, p); }
  FileDialogRequest last;
  int calls = 0;

 private:
  bool Choose(const FileDialogRequest& r, std::string& p) {
    last = r;
    ++calls;
    if (path_.empty()) return false;
    p = path_;
    return true;
  }
  std::string path_;
};

}  // namespace zem::testing
