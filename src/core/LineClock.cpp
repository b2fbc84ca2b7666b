/*
 * Holds the single steady clock shared by every port that was given no other clock.
 */
#include "core/LineClock.h"

namespace zem {

TLineClock& TLineClock::Steady() {
  static TLineClock steady;
  return steady;
}

}  // namespace zem
