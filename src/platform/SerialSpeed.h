#pragma once

// Line rates that have no termios speed constant (28800, 12345, ...): Linux
// takes any rate the driver can make through its arbitrary-rate interface
// (termios2 with BOTHER). Kept apart from the termios code because the two
// structures cannot be declared in one translation unit.

#include <cstdint>

namespace zem {

// Sets both directions of an open line to ABaud bits per second, leaving
// every other setting as it is, and reads the rate back. False (errno set
// when the system gave a reason) when the driver refuses or reports another
// rate.
bool SetArbitraryLineSpeed(int AFd, uint32_t ABaud);

// The output rate of an open line in bits per second, whatever way it was
// set; 0 when it cannot be read.
uint32_t LineSpeed(int AFd);

}  // namespace zem
