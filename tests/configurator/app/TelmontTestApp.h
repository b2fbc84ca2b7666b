#pragma once
// The configurator's window tests: the shared application, pump and
// stand-ins under the test program's name, with the program's wait hook.

#include "common/QtTestApp.h"
#include "gui/QtUserInterface.h"

namespace zem::testing {

inline QApplication& TestApp() { return StartTestApp("telmont_test", [] { InstallQtWaitHook(); }); }

}  // namespace zem::testing
