// Linux: termios2 with BOTHER takes a speed without a constant as a plain number.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "rs232_posix_speed.h"

bool rs232_posix_set_custom_speed(int fd, int baudrate) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return false;
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = static_cast<speed_t>(baudrate);
  settings.c_ospeed = static_cast<speed_t>(baudrate);
  return ioctl(fd, TCSETS2, &settings) == 0;
}
