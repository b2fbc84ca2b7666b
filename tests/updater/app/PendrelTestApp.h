#pragma once
// Pendrel's window tests: the shared application (with the program's wait
// hook), pump and stand-ins, and a window built over a settings file in a
// temporary folder.

#include <memory>
#include <string>

#include "common/QtTestApp.h"
#include "updater/ZolvFixture.h"
#include "updater/app/MainFrm.h"
#include "gui/QtUserInterface.h"

namespace zem::testing {

inline QApplication& TestApp() { return StartTestApp("pendrel_test", [] { InstallQtWaitHook(); }); }

// A window as the program builds it, its settings in dir (or in the file
// given), with the given arguments after the program's name; the command
// line is handled before it returns.
struct Window {
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<FixedFileChooser> chooser;
  std::unique_ptr<TForm1> form;

  Window(const TempDir& dir, const QStringList& arguments = {}, const std::string& chosen = "",
         const std::string& settingsFile = "") {
    TestApp();
    chooser = std::make_shared<FixedFileChooser>(chosen);
    TForm1Options o;
    o.Arguments = QStringList{"pendrel"} + arguments;
    o.SettingsFile = settingsFile.empty() ? dir.Path() + "/pendrel.settings" : settingsFile;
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
