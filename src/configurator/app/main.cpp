// Telmont, the configurator of radio modules and GPRS modems.

#include <QApplication>

#include "configurator/app/UMain.h"
#include "gui/QtUserInterface.h"
#include "platform/IniFile.h"
#include "platform/Serial.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Ended by a signal, the program leaves its port free for others.
  zem::ReleaseSerialLinesOnSignals();
  zem::InstallQtTranslations();
  QApplication::setApplicationName("telmont");
  QApplication::setApplicationDisplayName(zem::TForm1::kCaption);
  QApplication::setApplicationVersion("1.0.0.0");
  // A device's wait keeps the windows live, so that the log grows and a
  // close can stop the wait.
  zem::InstallQtWaitHook();
  auto forms = zem::CreateTelmontForms(zem::IniFile::SettingsLocationOf(".ini"));
  forms->Form1->show();
  const int rc = app.exec();
  zem::RemoveQtWaitHook();
  return rc;
}
