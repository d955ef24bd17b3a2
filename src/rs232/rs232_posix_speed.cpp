// The standard speeds of <termios.h>, for the rates that have one.
#include <termios.h>

#include "rs232_posix_speed.h"

namespace {

struct StandardSpeed {
  int baud;
  speed_t constant;
};

// Where the system's header lacks one of the guarded constants, that rate takes the custom way
// instead.
constexpr StandardSpeed standard_speeds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},   {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400}, {57600, B57600},
    {115200, B115200},
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
};

}  // namespace

bool rs232_posix_set_speed(int fd, int baudrate) {
  for (const StandardSpeed &speed : standard_speeds) {
    if (speed.baud != baudrate) continue;
    // Starts from the tty's current settings, so the raw 8N1 frame rs232_platform_open has just
    // set survives.
    termios settings{};
    return tcgetattr(fd, &settings) == 0 && cfsetispeed(&settings, speed.constant) == 0 &&
           cfsetospeed(&settings, speed.constant) == 0 &&
           tcsetattr(fd, TCSANOW, &settings) == 0;
  }
  // Reached only without a table match, as for 250000; a listed rate the device refuses has
  // already returned false.
  return rs232_posix_set_custom_speed(fd, baudrate);
}
