#include <QApplication>

#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "updater/app/MainFrm.h"
#include "gui/QtUserInterface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zem::InstallQtTranslations();
  zem::InstallQtWaitHook();
  zem::TForm1Options options;
  options.Arguments = QCoreApplication::arguments();
  options.SettingsFile = zem::IniFile::SettingsFilePath(".settings");
  options.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
  zem::TForm1 form(options);
  zem::SetDefaultUserNotifier(std::make_shared<zem::QtUserNotifier>(&form));
  form.show();
  const int rc = app.exec();
  zem::SetDefaultUserNotifier(nullptr);
  zem::RemoveQtWaitHook();
  return rc != 0 ? rc : form.ExitStatus();
}
