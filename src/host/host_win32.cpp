#include <windows.h>
#include <timeapi.h>

#include <cstdlib>

#include "host.h"

namespace {
void restore_timer_resolution() { timeEndPeriod(1); }
}  // namespace

// A stock Windows timer ticks every 15.6 ms, which would stretch every 1 ms
// pause of the upload fifteenfold; ask for 1 ms while the program runs.
void host_start() {
  if (timeBeginPeriod(1) == TIMERR_NOERROR) std::atexit(restore_timer_resolution);
}

void delay_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

bool host_console_is_own() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
