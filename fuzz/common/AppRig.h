#pragma once

// Shared pieces of the targets that start a program's main window: one
// QApplication on the offscreen platform, and a notifier that answers every
// message box with "yes" and shows nothing.

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>

#include <string>

#include "platform/UserInterface.h"

// Qt keeps caches for the life of the process (fontconfig's among them):
// leaks are looked for in the library's targets, not in the windows'. (One
// definition per target: each target is one source.)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace zem::fuzz {

inline QApplication& StartApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own globals go first at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class SilentNotifier : public UserNotifier {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned) override { return IDYES; }
};

}  // namespace zem::fuzz
