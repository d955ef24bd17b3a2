// Win32 half of the serial layer.
#include <windows.h>

#include <cstdio>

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

void release(int index) {
  CloseHandle(Cport[index]);
  Cport[index] = INVALID_HANDLE_VALUE;
}

OpenFailure close_after(int index, OpenFailure failure) {
  release(index);
  return failure;
}

// Any failure of the port's calls means the device went away: an unplugged
// adapter shows as one of several errors, a hung-up pty under Wine as error 21.
void mark_failed(int index) {
  DWORD error = GetLastError();
  char text[160];
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     0, text, sizeof text, nullptr) == 0) {
    std::snprintf(text, sizeof text, "system error %lu", static_cast<unsigned long>(error));
  }
  rs232_mark_gone(index, text);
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
}

}  // namespace

OpenFailure rs232_platform_open(int index, int /*baudrate: already in baudr*/) {
  Cport[index] = CreateFileA(rs232_chosen_device(index, comports[index]),
                             GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (Cport[index] == INVALID_HANDLE_VALUE) return OpenFailure::open;

  DCB port_settings{};
  port_settings.DCBlength = sizeof port_settings;
  if (!GetCommState(Cport[index], &port_settings) || !BuildCommDCBA(baudr, &port_settings)) {
    return close_after(index, OpenFailure::dcb);
  }
  make_transparent(port_settings);
  if (!SetCommState(Cport[index], &port_settings)) return close_after(index, OpenFailure::cfg);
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
    return close_after(index, OpenFailure::timeouts);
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
  if (!ClearCommError(Cport[index], &errors, nullptr)) mark_failed(index);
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

ModemStatus rs232_platform_modem_status(int index) {
  DWORD status = 0;
  GetCommModemStatus(Cport[index], &status);
  return {(status & MS_CTS_ON) != 0, (status & MS_DSR_ON) != 0};
}

void rs232_platform_set_line(int index, ModemLine line, bool on) {
  DWORD code = line == ModemLine::dtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
  EscapeCommFunction(Cport[index], code);
}
