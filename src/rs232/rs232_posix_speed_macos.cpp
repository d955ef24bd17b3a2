// macOS: IOSSIOSPEED sets a speed without a constant on a serial device.
#include <IOKit/serial/ioss.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "rs232_posix_speed.h"

bool rs232_posix_set_custom_speed(int fd, int baudrate) {
  speed_t speed = static_cast<speed_t>(baudrate);
  return ioctl(fd, IOSSIOSPEED, &speed) == 0;
}
