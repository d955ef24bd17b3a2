#include <windows.h>
#include <timeapi.h>

#include <atomic>
#include <cstdlib>

#include "host.h"

namespace {

std::atomic<bool> interrupted{false};

void restore_timer_resolution() { timeEndPeriod(1); }

BOOL WINAPI note_interrupt(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupted = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // Windows ends the process as soon as this returns, and at the latest
      // after 5 s: give the job that time to stop and exit on its own.
      interrupted = true;
      Sleep(4500);
      return TRUE;
    default:
      return FALSE;
  }
}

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

void defer_interrupts() {
  interrupted = false;
  SetConsoleCtrlHandler(note_interrupt, TRUE);
}

void restore_interrupts() { SetConsoleCtrlHandler(note_interrupt, FALSE); }

bool interrupt_requested() { return interrupted; }
