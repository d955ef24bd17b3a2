// Win32 half of the serial layer.
#include <windows.h>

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

OpenFailure close_after(int index, OpenFailure failure) {
  CloseHandle(Cport[index]);
  return failure;
}

}  // namespace

OpenFailure rs232_platform_open(int index, int /*baudrate: already in baudr*/) {
  Cport[index] = CreateFileA(rs232_chosen_device(index, comports[index]),
                             GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (Cport[index] == INVALID_HANDLE_VALUE) return OpenFailure::open;

  DCB port_settings{};
  port_settings.DCBlength = sizeof port_settings;
  if (!BuildCommDCBA(baudr, &port_settings)) return close_after(index, OpenFailure::dcb);
  if (!SetCommState(Cport[index], &port_settings)) return close_after(index, OpenFailure::cfg);

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // with zero totals: reads return at once
  if (!SetCommTimeouts(Cport[index], &timeouts)) {
    return close_after(index, OpenFailure::timeouts);
  }
  return OpenFailure::none;
}

int rs232_platform_read(int index, unsigned char *buf, int size) {
  DWORD count = 0;
  ReadFile(Cport[index], buf, static_cast<DWORD>(size), &count, nullptr);
  return static_cast<int>(count);
}

int rs232_platform_write(int index, const unsigned char *buf, int size) {
  DWORD count = 0;
  if (!WriteFile(Cport[index], buf, static_cast<DWORD>(size), &count, nullptr)) return -1;
  return static_cast<int>(count);
}

void rs232_platform_close(int index) { CloseHandle(Cport[index]); }

ModemStatus rs232_platform_modem_status(int index) {
  DWORD status = 0;
  GetCommModemStatus(Cport[index], &status);
  return {(status & MS_CTS_ON) != 0, (status & MS_DSR_ON) != 0};
}

void rs232_platform_set_line(int index, ModemLine line, bool on) {
  DWORD code = line == ModemLine::dtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
  EscapeCommFunction(Cport[index], code);
}
