/*
 * Reads USETHREADPOOL once during static initialisation into UseThreadPool, which stays false when
 * the variable is absent.
 */
#include "core/ThreadPoolUsing.h"

#include <cstdlib>
#include <string>

namespace zem {

bool UseThreadPool = [] {
  bool v = false;
  GetUseThreadPool(v);
  return v;
}();

bool GetUseThreadPool(bool& ASwitch) {
  const char* v = std::getenv("USETHREADPOOL");
  if (!v) return false;
  std::string s(v);
  if (s.size() > 255) s.resize(255);
  ASwitch = !s.empty() && s[0] == 'Y';
  return true;
}

}  // namespace zem
