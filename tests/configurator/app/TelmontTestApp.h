#pragma once
// The configurator's window tests: the shared application, pump and
// stand-ins under the test program's name.

#include "common/QtTestApp.h"

namespace zem::testing {

inline QApplication& TestApp() { return StartTestApp("telmont_test"); }

}  // namespace zem::testing
