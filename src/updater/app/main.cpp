#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "platform/Serial.h"
#include "platform/UserInterface.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/app/MainFrm.h"
#include "gui/QtUserInterface.h"

namespace {

bool EnvironmentHas(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

int main(int argc, char** argv) {
  // Without any display a window cannot be shown: an unattended run goes on
  // on the offscreen platform (Qt would end the program otherwise), and a
  // line that asks for no run is told so and ends, instead of waiting for
  // ever for a window nobody sees.
  const zem::TUpdaterCommandLine commandLine =
      zem::ReadUpdaterCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (commandLine.HelpRequested) {
    // Asked from a terminal or a script: the switches there, no window.
    std::fputs(zem::CommandLineHelpPlainText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Ended by a signal, the program leaves its port free for others; a
  // reader of its messages that goes away ends nothing. Before the platform
  // starts: it may already have something to say on standard error.
  zem::ReleaseSerialLinesOnSignals();
  auto noWindow = [&] {
    std::fprintf(stderr, "%s\n", zem::NoWindowNoRunMessage(commandLine).c_str());
    return 1;
  };
  if (EnvironmentHas("QT_QPA_PLATFORM")) {
    // The platforms the user named come first; a run that none of them can
    // start (a stale display) goes on without a window instead of aborting.
    if (commandLine.RunRequested)
      setenv("QT_QPA_PLATFORM", (std::string(std::getenv("QT_QPA_PLATFORM")) + ";offscreen").c_str(), 1);
  } else {
    const bool wayland = EnvironmentHas("WAYLAND_DISPLAY");
    if (!wayland && !EnvironmentHas("DISPLAY")) {
      if (!commandLine.RunRequested) return noWindow();
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
      // A display named but not answering (a stale DISPLAY or
      // WAYLAND_DISPLAY in a remote or scheduled session) ends up the same
      // way instead of aborting: each named display is tried, then none.
      setenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
    }
  }
  QApplication app(argc, argv);
  const QString platform = QGuiApplication::platformName();
  const bool headless = platform == "offscreen" || platform.startsWith("minimal");
  if (headless && !commandLine.RunRequested) return noWindow();
  zem::InstallQtTranslations();
  zem::InstallQtWaitHook();
  zem::TForm1Options options;
  options.Arguments = QCoreApplication::arguments();
  options.SettingsFile = zem::IniFile::SettingsLocationOf(".settings");
  options.ProgramDir = QCoreApplication::applicationDirPath().toStdString();
  options.Headless = headless;
  zem::TForm1 form(options);
  zem::SetDefaultUserNotifier(std::make_shared<zem::QtUserNotifier>(&form));
  form.show();
  const int rc = app.exec();
  zem::SetDefaultUserNotifier(nullptr);
  zem::RemoveQtWaitHook();
  return rc != 0 ? rc : form.ExitStatus();
}
