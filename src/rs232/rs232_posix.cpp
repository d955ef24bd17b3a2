// POSIX half of the serial layer (Linux and macOS), through termios.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rs232.h"
#include "rs232_platform.h"
#include "rs232_posix_devices.h"
#include "rs232_posix_line_errors.h"
#include "rs232_posix_speed.h"

const char *const comports[RS232_PORT_COUNT] = {
    "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3",
    "/dev/ttyUSB4", "/dev/ttyUSB5", "/dev/ttyUSB6", "/dev/ttyUSB7",
    "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM3",
    "/dev/ttyACM4", "/dev/ttyACM5", "/dev/ttyACM6", "/dev/ttyACM7",
};

int Cport[RS232_PORT_COUNT];

const char *rs232_com_variable(int com, char (&name)[32]) {
  std::snprintf(name, sizeof name, "RAVELQUIST_COM%d", com);
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

namespace {

// The driver's line error count at the last look; -1 where it keeps none.
long driver_errors_seen[RS232_PORT_COUNT];

const char *device_path(int index) {
  if (const char *chosen = rs232_chosen_device(index, nullptr)) return chosen;
  char variable[32];
  const char *configured = rs232_com_variable(index + 1, variable);
  return configured != nullptr ? configured : comports[index];
}

// The exclusive flag belongs to the tty, not to this descriptor: left set, it
// would refuse the next open while anyone else still holds the device.
void release(int index) {
  ioctl(Cport[index], TIOCNXCL);
  close(Cport[index]);
  Cport[index] = -1;
}

constexpr const char *BUSY_REASON = "the port is held by another program";

RS232_OpenFault fault_of(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return RS232_OpenFault::missing;
    case EACCES:
    case EPERM:
    case EROFS: return RS232_OpenFault::denied;
    case EBUSY: return RS232_OpenFault::busy;  // another holds the tty's exclusive flag
    default: return RS232_OpenFault::other;
  }
}

// The device refused a setting: tells why, then lets it go.
OpenFailure close_after(int index, const char *device, OpenFailure failure) {
  const int error = errno;
  rs232_note_open_failure(index, RS232_OpenFault::settings, device,
                          error != 0 ? std::strerror(error) : "the device refused the settings");
  release(index);
  return failure;
}

bool hung_up(int fd) {
  pollfd request{fd, POLLIN, 0};
  return poll(&request, 1, 0) > 0 && (request.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

void mark_failed(int index, int error) {
  rs232_mark_gone(index, hung_up(Cport[index]) ? "the line hung up" : std::strerror(error));
}

bool transient(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

// Raw 8N1, receiver on, modem status ignored, no flow control of either kind.
void make_frame(termios &settings) {
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

constexpr std::chrono::milliseconds write_limit{2000};

// Waits until the device can take more output, at most until `deadline`;
// false, with the port marked gone, when it will not.
bool wait_writable(int index, std::chrono::steady_clock::time_point deadline) {
  pollfd request{Cport[index], POLLOUT, 0};
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                             std::chrono::steady_clock::now());
    int ready = poll(&request, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready > 0) break;
    if (ready == 0) {
      // Dropped, so that the close does not wait for output the line never takes.
      tcflush(Cport[index], TCOFLUSH);
      rs232_mark_gone(index, RS232_STUCK_REASON);
      return false;
    }
    if (errno != EINTR) {
      mark_failed(index, errno);
      return false;
    }
  }
  if ((request.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    rs232_mark_gone(index, "the line hung up");
    return false;
  }
  return true;
}

}  // namespace

std::string RS232_DevicePath(int comport_number) {
  if (comport_number < 0 || comport_number >= RS232_PORT_COUNT) return "";
  return device_path(comport_number);
}

bool rs232_platform_device_is_there(int index) {
  struct stat found {};
  return stat(device_path(index), &found) == 0;
}

OpenFailure rs232_platform_open(int index, int baudrate) {
  const char *device = device_path(index);
  // O_NONBLOCK: the open must not wait for a carrier, and reads never wait.
  Cport[index] = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (Cport[index] < 0) {
    const int error = errno;
    const RS232_OpenFault fault = fault_of(error);
    rs232_note_open_failure(index, fault, device,
                            fault == RS232_OpenFault::busy ? BUSY_REASON : std::strerror(error));
    return OpenFailure::open;
  }
  // The port is ours alone, as on Windows; TIOCEXCL does not stop root, flock does.
  if (flock(Cport[index], LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    // Held by another: its exclusive flag is not this open's to clear.
    close(Cport[index]);
    Cport[index] = -1;
    if (error == EWOULDBLOCK) {
      rs232_note_open_failure(index, RS232_OpenFault::busy, device, BUSY_REASON);
    } else {
      rs232_note_open_failure(index, RS232_OpenFault::other, device, std::strerror(error));
    }
    return OpenFailure::open;
  }
  ioctl(Cport[index], TIOCEXCL);

  termios settings{};
  errno = 0;
  if (tcgetattr(Cport[index], &settings) != 0) return close_after(index, device, OpenFailure::dcb);
  make_frame(settings);
  errno = 0;
  if (tcsetattr(Cport[index], TCSANOW, &settings) != 0 ||
      !rs232_posix_set_speed(Cport[index], baudrate)) {
    return close_after(index, device, OpenFailure::cfg);
  }
  // A device without modem lines (a pty) refuses this; that is not a failure.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(Cport[index], TIOCMBIS, &lines);

  errno = 0;
  int flags = fcntl(Cport[index], F_GETFL);
  if (flags < 0 || fcntl(Cport[index], F_SETFL, flags | O_NONBLOCK) != 0) {
    return close_after(index, device, OpenFailure::timeouts);
  }
  driver_errors_seen[index] = rs232_posix_driver_line_errors(Cport[index]);
  return OpenFailure::none;
}

int rs232_platform_read(int index, unsigned char *buf, int size) {
  ssize_t count = read(Cport[index], buf, static_cast<size_t>(size));
  if (count > 0) return static_cast<int>(count);
  // With VMIN = VTIME = 0 an idle line also reads 0: only poll tells them apart.
  if (count < 0 && !transient(errno)) {
    mark_failed(index, errno);
  } else if (hung_up(Cport[index])) {
    rs232_mark_gone(index, "the line hung up");
  }
  return 0;
}

// The time limit runs from the last byte the line took, so a slow but moving
// line is never cut off.
int rs232_platform_write(int index, const unsigned char *buf, int size) {
  int written = 0;
  auto deadline = std::chrono::steady_clock::now() + write_limit;
  while (written < size) {
    ssize_t count = write(Cport[index], buf + written, static_cast<size_t>(size - written));
    if (count > 0) {
      written += static_cast<int>(count);
      deadline = std::chrono::steady_clock::now() + write_limit;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && !transient(errno)) {
      mark_failed(index, errno);
      return -1;
    } else if (!wait_writable(index, deadline)) {
      return -1;
    }
  }
  return written;
}

void rs232_platform_close(int index) { release(index); }

void rs232_platform_collect_line_errors(int index) {
  if (driver_errors_seen[index] < 0) return;
  const long now = rs232_posix_driver_line_errors(Cport[index]);
  if (now > driver_errors_seen[index]) {
    rs232_count_line_errors(index, now - driver_errors_seen[index]);
    driver_errors_seen[index] = now;
  }
}

ModemStatus rs232_platform_modem_status(int index) {
  int status = 0;
  ioctl(Cport[index], TIOCMGET, &status);
  return {(status & TIOCM_CTS) != 0, (status & TIOCM_DSR) != 0};
}

void rs232_platform_set_line(int index, ModemLine line, bool on) {
  int bits = line == ModemLine::dtr ? TIOCM_DTR : TIOCM_RTS;
  ioctl(Cport[index], on ? TIOCMBIS : TIOCMBIC, &bits);
}
