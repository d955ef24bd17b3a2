// Kept apart: the kernel's termios2 clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "pty_pair.h"

int tty_speed(int fd) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
  return static_cast<int>(settings.c_ospeed);
}
