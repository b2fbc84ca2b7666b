#include "platform/SerialSpeed.h"

// Only the kernel's termios definitions here: <termios.h> declares another
// struct termios and must not be included.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace zem {

bool SetArbitraryLineSpeed(int AFd, uint32_t ABaud) {
  if (ABaud == 0) {
    errno = EINVAL;
    return false;
  }
  struct termios2 t {};
  if (::ioctl(AFd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = ABaud;
  t.c_ospeed = ABaud;
  if (::ioctl(AFd, TCSETS2, &t) != 0) return false;
  // The driver answers with the rate it took, which may be another one
  // when it cannot make the rate asked for.
  struct termios2 got {};
  if (::ioctl(AFd, TCGETS2, &got) != 0) return false;
  if (got.c_ospeed != ABaud) {
    errno = EINVAL;
    return false;
  }
  return true;
}

uint32_t LineSpeed(int AFd) {
  struct termios2 t {};
  if (::ioctl(AFd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}

}  // namespace zem
