#pragma once
// Sets both line speeds of an open tty to any of the supported bauds, the
// non-standard 128000 and 256000 included. Kept apart from rs232_posix.cpp
// because the Linux way needs kernel headers that clash with <termios.h>.
bool rs232_posix_set_speed(int fd, int baudrate);
