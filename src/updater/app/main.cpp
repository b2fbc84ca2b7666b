#include <QApplication>

#include "platform/IniFile.h"
#include "platform/Serial.h"
#include "platform/UserInterface.h"
#include "updater/app/MainFrm.h"
#include "gui/QtUserInterface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Ended by a signal, the program leaves its port free for others.
  zem::ReleaseSerialLinesOnSignals();
  zem::InstallQtTranslations();
  zem::InstallQtWaitHook();
  zem::TForm1Options options;
  options.Arguments = QCoreApplication::arguments();
  options.SettingsFile = zem::IniFile::SettingsFilePath(".settings");
  options.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
  const QString platform = QGuiApplication::platformName();
  options.Headless = platform == "offscreen" || platform.startsWith("minimal");
  zem::TForm1 form(options);
  zem::SetDefaultUserNotifier(std::make_shared<zem::QtUserNotifier>(&form));
  form.show();
  const int rc = app.exec();
  zem::SetDefaultUserNotifier(nullptr);
  zem::RemoveQtWaitHook();
  return rc != 0 ? rc : form.ExitStatus();
}
