// Win32 half of the serial layer.
#include <windows.h>

#include <string>

#include "rs232.h"
#include "rs232_platform.h"

const char comports[RS232_PORT_COUNT][10] = {
    "\\\\.\\COM1",  "\\\\.\\COM2",  "\\\\.\\COM3",  "\\\\.\\COM4",
    "\\\\.\\COM5",  "\\\\.\\COM6",  "\\\\.\\COM7",  "\\\\.\\COM8",
    "\\\\.\\COM9",  "\\\\.\\COM10", "\\\\.\\COM11", "\\\\.\\COM12",
    "\\\\.\\COM13", "\\\\.\\COM14", "\\\\.\\COM15", "\\\\.\\COM16",
};

HANDLE Cport[RS232_PORT_COUNT];

namespace {

// Line errors that ClearCommError reported, one for each kind each time.
constexpr DWORD LINE_ERROR_BITS[] = {CE_OVERRUN, CE_RXOVER, CE_FRAME, CE_RXPARITY};

// The system's words for `error`, as UTF-8 whatever the console's code page.
std::string system_message(DWORD error) {
  wchar_t wide[256];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, wide, sizeof wide / sizeof wide[0], nullptr);
  char text[768];
  int size = length == 0 ? 0
                         : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text,
                                               sizeof text, nullptr, nullptr);
  if (size <= 0) return "system error " + std::to_string(static_cast<unsigned long>(error));
  return std::string(text, static_cast<size_t>(size));
}

RS232_OpenFault fault_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return RS232_OpenFault::missing;
    // A COM port that another program has open answers "Access is denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return RS232_OpenFault::busy;
    default: return RS232_OpenFault::other;
  }
}

void release(int index) {
  CloseHandle(Cport[index]);
  Cport[index] = INVALID_HANDLE_VALUE;
}

// The device refused a setting: tells why, then lets it go.
OpenFailure close_after(int index, const char *device, OpenFailure failure) {
  rs232_note_open_failure(index, RS232_OpenFault::settings, device,
                          system_message(GetLastError()).c_str());
  release(index);
  return failure;
}

// Any failure of the port's calls means the device went away: an unplugged
// adapter shows as one of several errors, a hung-up pty under Wine as error 21.
void mark_failed(int index) { rs232_mark_gone(index, system_message(GetLastError()).c_str()); }

void count_line_errors(int index, DWORD errors) {
  long count = 0;
  for (DWORD bit : LINE_ERROR_BITS) count += (errors & bit) != 0 ? 1 : 0;
  if (count > 0) rs232_count_line_errors(index, count);
}

// Every flow control and byte filter off, whatever the driver or an earlier
// program left on: an image must hold every byte as sent, NULs included.
void make_transparent(DCB &settings) {
  settings.fBinary = TRUE;
  settings.fNull = FALSE;
  settings.fErrorChar = FALSE;
  settings.fOutxCtsFlow = FALSE;
  settings.fOutxDsrFlow = FALSE;
  settings.fDtrControl = DTR_CONTROL_ENABLE;
  settings.fRtsControl = RTS_CONTROL_ENABLE;
  settings.fDsrSensitivity = FALSE;
  settings.fOutX = FALSE;
  settings.fInX = FALSE;
  settings.fAbortOnError = FALSE;
  // Unused with fOutX and fInX off, but SetCommState refuses what GetCommState
  // may have left (XonChar equal to XoffChar, limits past the buffer).
  settings.XonChar = 0x11;
  settings.XoffChar = 0x13;
  settings.XonLim = 2048;
  settings.XoffLim = 512;
}

}  // namespace

std::string RS232_DevicePath(int comport_number) {
  if (comport_number < 0 || comport_number >= RS232_PORT_COUNT) return "";
  return rs232_chosen_device(comport_number, comports[comport_number]);
}

bool rs232_platform_device_is_there(int index) {
  const char *device = rs232_chosen_device(index, comports[index]);
  // Asking for no access opens nothing: it only finds the device.
  HANDLE found = CreateFileA(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr);
  if (found != INVALID_HANDLE_VALUE) {
    CloseHandle(found);
    return true;
  }
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

OpenFailure rs232_platform_open(int index, int /*baudrate: already in baudr*/) {
  const char *device = rs232_chosen_device(index, comports[index]);
  Cport[index] = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  if (Cport[index] == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    rs232_note_open_failure(index, fault_of(error), device, system_message(error).c_str());
    return OpenFailure::open;
  }

  DCB port_settings{};
  port_settings.DCBlength = sizeof port_settings;
  if (!GetCommState(Cport[index], &port_settings) || !BuildCommDCBA(baudr, &port_settings)) {
    return close_after(index, device, OpenFailure::dcb);
  }
  make_transparent(port_settings);
  if (!SetCommState(Cport[index], &port_settings)) {
    return close_after(index, device, OpenFailure::cfg);
  }
  // Room for what arrives while the console is paused (a QuickEdit selection).
  // Only a request to the driver, which may keep its own sizes.
  SetupComm(Cport[index], 65536, 65536);

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // with zero read totals: reads return at once
  // A short count after this: the reader is stuck. Two character times per
  // byte on top, so that a long write on a moving line is not cut off.
  timeouts.WriteTotalTimeoutConstant = 2000;
  timeouts.WriteTotalTimeoutMultiplier =
      (20000 + port_settings.BaudRate - 1) / port_settings.BaudRate;
  if (!SetCommTimeouts(Cport[index], &timeouts)) {
    return close_after(index, device, OpenFailure::timeouts);
  }
  return OpenFailure::none;
}

// A hung-up line still reads 0 bytes without failing under Wine; only
// ClearCommError tells, so an empty read always asks it.
int rs232_platform_read(int index, unsigned char *buf, int size) {
  DWORD count = 0;
  if (!ReadFile(Cport[index], buf, static_cast<DWORD>(size), &count, nullptr)) {
    mark_failed(index);
    return 0;
  }
  if (count > 0) return static_cast<int>(count);
  DWORD errors = 0;
  if (!ClearCommError(Cport[index], &errors, nullptr)) {
    mark_failed(index);
  } else {
    count_line_errors(index, errors);
  }
  return 0;
}

int rs232_platform_write(int index, const unsigned char *buf, int size) {
  DWORD count = 0;
  if (!WriteFile(Cport[index], buf, static_cast<DWORD>(size), &count, nullptr)) {
    mark_failed(index);
    return -1;
  }
  if (count < static_cast<DWORD>(size)) {
    // Dropped, so that the close does not wait for output the line never takes.
    PurgeComm(Cport[index], PURGE_TXABORT | PURGE_TXCLEAR);
    rs232_mark_gone(index, RS232_STUCK_REASON);
    return -1;
  }
  return static_cast<int>(count);
}

void rs232_platform_close(int index) { release(index); }

// A failure here is left to the next read to find.
void rs232_platform_collect_line_errors(int index) {
  DWORD errors = 0;
  if (ClearCommError(Cport[index], &errors, nullptr)) count_line_errors(index, errors);
}

ModemStatus rs232_platform_modem_status(int index) {
  DWORD status = 0;
  GetCommModemStatus(Cport[index], &status);
  return {(status & MS_CTS_ON) != 0, (status & MS_DSR_ON) != 0};
}

void rs232_platform_set_line(int index, ModemLine line, bool on) {
  DWORD code = line == ModemLine::dtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
  EscapeCommFunction(Cport[index], code);
}
