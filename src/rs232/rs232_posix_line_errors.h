#pragma once
// Overrun, framing and parity errors the driver of the tty `fd` counted since
// it was loaded; -1 where it keeps no count (a pty answers ENOTTY or EINVAL),
// or off Linux. In a file of its own so that a test can stand in for the
// driver's count, which no pty keeps.
long rs232_posix_driver_line_errors(int fd);
