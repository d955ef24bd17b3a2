/*
 * Adds four of the tty driver's running error totals into one sum; callers subtract an earlier sum
 * to find new errors.
 */
#include "rs232_posix_line_errors.h"

#include <sys/ioctl.h>

#ifdef __linux__
#include <linux/serial.h>
#endif

long rs232_posix_driver_line_errors(int fd) {
#ifdef TIOCGICOUNT
  serial_icounter_struct counts{};
  if (ioctl(fd, TIOCGICOUNT, &counts) != 0) return -1;
  return static_cast<long>(counts.overrun) + counts.frame + counts.parity + counts.buf_overrun;
#else
  (void)fd;
  return -1;
#endif
}
