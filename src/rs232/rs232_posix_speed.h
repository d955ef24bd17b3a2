#pragma once
// Sets both line speeds of an open tty to any of the supported bauds. A rate
// with a Bxxx constant goes through cfsetispeed/cfsetospeed, so that tools
// reading the settings back (stty, tcgetattr) see it; only the others take
// the platform's own way, kept in a file of its own because the Linux one
// needs kernel headers that clash with <termios.h>.
bool rs232_posix_set_speed(int fd, int baudrate);

// The platform's way for a rate without a Bxxx constant.
bool rs232_posix_set_custom_speed(int fd, int baudrate);
