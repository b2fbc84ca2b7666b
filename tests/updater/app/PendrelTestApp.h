#pragma once
// Shared pieces of Pendrel's window tests: one QApplication on the offscreen
// platform with the program's wait hook, an event pump with a deadline, and
// a window built over a settings file in a temporary folder.

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "updater/ZolvFixture.h"
#include "updater/app/MainFrm.h"
#include "updater/app/QtUserInterface.h"

namespace zem::testing {

inline QApplication& TestApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "pendrel_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a QApplication torn down by the exit handlers would
  // outlive Qt's own globals.
  static QApplication* app = new QApplication(argc, argv);
  InstallQtWaitHook();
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

class FixedChooser : public FileChooser {
 public:
  explicit FixedChooser(std::string path) : path_(std::move(path)) {}
  bool ChooseOpen(const FileDialogRequest& r, std::string& p) override {
    last = r;
    ++calls;
    if (path_.empty()) return false;
    p = path_;
    return true;
  }
  bool ChooseSave(const FileDialogRequest& r, std::string& p) override { return ChooseOpen(r, p); }
  FileDialogRequest last;
  int calls = 0;

 private:
  std::string path_;
};

// A window as the program builds it, its settings in dir, with the given
// arguments after the program's name; the command line is handled before
// it returns.
struct Window {
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<FixedChooser> chooser;
  std::unique_ptr<TForm1> form;

  Window(const TempDir& dir, const QStringList& arguments = {}, const std::string& chosen = "") {
    TestApp();
    chooser = std::make_shared<FixedChooser>(chosen);
    TForm1Options o;
    o.Arguments = QStringList{"pendrel"} + arguments;
    o.SettingsFile = dir.Path() + "/pendrel.settings";
    o.ProgramDir = dir.Path();
    o.Notifier = notifier;
    o.Chooser = chooser;
    form = std::make_unique<TForm1>(o);
    form->Procedure().PauseMs = 1;
    form->show();
    EXPECT_TRUE(PumpUntil([&] { return form->CommandLineDone(); }, 60000));
  }
  TForm1* operator->() { return form.get(); }
  // Destroys the window, which saves its settings.
  void Close() { form.reset(); }
};

}  // namespace zem::testing
