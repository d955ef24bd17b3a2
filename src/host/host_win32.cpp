#include <windows.h>
#include <timeapi.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "host.h"

namespace {

std::atomic<bool> interrupted{false};
// Set while no job runs, and by a job once its files are in order.
HANDLE job_stopped = CreateEventW(nullptr, TRUE, TRUE, nullptr);

// How long Windows lets a handler take before it ends the process anyway,
// less a margin: 5 s for a closed console, 20 s at logoff and shutdown.
constexpr DWORD kCloseGraceMs = 4500;
constexpr DWORD kSessionEndGraceMs = 19000;

void restore_timer_resolution() { timeEndPeriod(1); }

BOOL WINAPI note_interrupt(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupted = true;
      return TRUE;
    // Windows ends the process as soon as this returns: the job stops at its
    // next step and says when its files are in order.
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interrupted = true;
      WaitForSingleObject(job_stopped,
                          event == CTRL_CLOSE_EVENT ? kCloseGraceMs : kSessionEndGraceMs);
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
  ResetEvent(job_stopped);
  SetConsoleCtrlHandler(note_interrupt, TRUE);
}

void restore_interrupts() {
  SetEvent(job_stopped);
  SetConsoleCtrlHandler(note_interrupt, FALSE);
}

bool interrupt_requested() { return interrupted; }

int interrupt_signal() { return interrupted ? SIGINT : 0; }
