#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <timeapi.h>
#include <versionhelpers.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host.h"

// Windows 10 1803 and later; newer than the headers of some mingw-w64 releases.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> interrupts{0};  // how many came
std::atomic<bool> deferring{false};
// Set with `interrupted`, for the waits that an interrupt ends.
HANDLE interrupt_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
// Set while no run holds the interrupts, and by the run once it is over.
HANDLE run_stopped = CreateEventW(nullptr, TRUE, TRUE, nullptr);

// How long Windows lets a handler take before it ends the process anyway,
// less a margin: 5 s for a closed console, 20 s at logoff and shutdown.
constexpr DWORD kCloseGraceMs = 4500;
constexpr DWORD kSessionEndGraceMs = 19000;

void restore_timer_resolution() { timeEndPeriod(1); }

// Wine's Sleep already ends on time (about 1.07 ms for 1 ms). Its
// high-resolution timer is no finer and costs one more round trip to the
// Wine server on every pause: an upload block took 97 ms with it, 94.5
// with Sleep.
bool runs_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HANDLE high_resolution_timer() {
  if (runs_under_wine()) return nullptr;
  return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                TIMER_ALL_ACCESS);
}

// Sleep ends at a timer tick: even at timeBeginPeriod(1) a Sleep(1) takes 1
// to 2 ms, which stretches the upload's 84 ms of pauses per block to about
// 116. A high-resolution waitable timer wakes on time. Systems before
// Windows 10 1803 refuse to create one.
class PauseTimer {
 public:
  PauseTimer() : timer_(high_resolution_timer()) {}
  ~PauseTimer() {
    if (timer_ != nullptr) CloseHandle(timer_);
  }
  PauseTimer(const PauseTimer &) = delete;
  PauseTimer &operator=(const PauseTimer &) = delete;

  bool available() const { return timer_ != nullptr; }

  // False when the timer could not be used, and nothing was waited.
  bool wait(int milliseconds) {
    if (timer_ == nullptr) return false;
    LARGE_INTEGER due;
    due.QuadPart = -10000LL * milliseconds;  // relative, in 100 ns units
    if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) return false;
    return WaitForSingleObject(timer_, INFINITE) == WAIT_OBJECT_0;
  }

 private:
  HANDLE timer_;
};

// One a thread: two waits must never set the same timer.
PauseTimer &pause_timer() {
  thread_local PauseTimer timer;
  return timer;
}

// The console's output code page before the program set UTF-8; 0 when it
// was left alone.
std::atomic<UINT> console_code_page_before{0};

void restore_console_code_page() {
  const UINT before = console_code_page_before.exchange(0);
  if (before != 0) SetConsoleOutputCP(before);
}

// Ctrl-C, Ctrl-Break or a closing window that no job takes ends the process
// from the system's own handler, which need not run atexit handlers: put
// the console back first, then pass the event on to that handler.
BOOL WINAPI restore_console_before_ending(DWORD) {
  restore_console_code_page();
  return FALSE;
}

// Everything the program prints is UTF-8: titles, list names, paths. The
// console shows it as such while the program runs, and the shell that
// started it gets its own code page back. Windows 7 and earlier miscount
// what WriteFile wrote in UTF-8 (the C runtime then repeats text), so they
// keep theirs.
void use_utf8_console() {
  const UINT before = GetConsoleOutputCP();
  if (before == 0 || before == CP_UTF8 || !IsWindows8OrGreater()) return;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  console_code_page_before = before;
  std::atexit(restore_console_code_page);
  SetConsoleCtrlHandler(restore_console_before_ending, TRUE);
}

BOOL WINAPI note_interrupt(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupted = true;
      ++interrupts;
      SetEvent(interrupt_event);
      return TRUE;
    // Windows ends the process as soon as this returns: the run stops at its
    // next step and says when it is over.
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interrupted = true;
      // Counted twice: no wait may outlast the grace the system gives.
      interrupts += 2;
      SetEvent(interrupt_event);
      WaitForSingleObject(run_stopped,
                          event == CTRL_CLOSE_EVENT ? kCloseGraceMs : kSessionEndGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

// A program started without a standard handle (by a service, or a parent
// that gave it none) gets the null device in its place, as on POSIX, so
// that its streams work and write nowhere: standard output can then still
// be moved aside for the JSON object.
void open_missing_standard_handles() {
  const struct {
    DWORD id;
    std::FILE *stream;
    int number;
    int flags;
  } standard[] = {{STD_INPUT_HANDLE, stdin, 0, _O_RDONLY},
                  {STD_OUTPUT_HANDLE, stdout, 1, _O_WRONLY},
                  {STD_ERROR_HANDLE, stderr, 2, _O_WRONLY}};
  for (const auto &given : standard) {
    const HANDLE handle = GetStdHandle(given.id);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const int null_device = _wopen(L"NUL", given.flags);
    if (null_device < 0) continue;
    _dup2(null_device, given.number);
    _close(null_device);
    // The runtime gives a stream that had no handle the descriptor -2, which
    // every call on the stream refuses; it gets its own number back.
    given.stream->_file = given.number;
    SetStdHandle(given.id, reinterpret_cast<HANDLE>(_get_osfhandle(given.number)));
  }
}

// A read of standard input cannot be broken off (Wine cancels no read of a
// pipe), so a thread of its own makes it, one byte at a time, and the wait
// for the byte is what an interrupt ends. The read asked for stays asked for.
class InputReader {
 public:
  InputReader() { CloseHandle(CreateThread(nullptr, 0, run, this, 0, nullptr)); }
  InputReader(const InputReader &) = delete;
  InputReader &operator=(const InputReader &) = delete;

  // The byte, EOF at the end, or nothing when an interrupt came first.
  std::optional<int> next(bool ends_on_interrupt) {
    if (!asked_) SetEvent(wanted_);
    asked_ = true;
    const HANDLE waits[] = {ready_, interrupt_event};
    const DWORD count = ends_on_interrupt ? 2 : 1;
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return std::nullopt;
    asked_ = false;
    return byte_;
  }

 private:
  static DWORD WINAPI run(void *self) {
    auto &reader = *static_cast<InputReader *>(self);
    for (;;) {
      WaitForSingleObject(reader.wanted_, INFINITE);
      reader.byte_ = read_byte();
      SetEvent(reader.ready_);
    }
  }

  // As the runtime's text mode reads: without the "\r" of "\r\n".
  static int read_byte() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
      unsigned char byte = 0;
      DWORD got = 0;
      SetLastError(ERROR_SUCCESS);
      const BOOL read = ReadFile(input, &byte, 1, &got, nullptr);
      // Ctrl-C ends a console's line read with nothing: the handler has it.
      if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED) continue;
      if (!read || got == 0) return EOF;
      if (byte != '\r') return byte;
    }
  }

  HANDLE wanted_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE ready_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  int byte_ = EOF;  // written before ready_ is set
  bool asked_ = false;
};

}  // namespace

// Without a high-resolution timer: a stock Windows timer ticks every
// 15.6 ms, which would stretch every 1 ms pause of the upload fifteenfold;
// ask for 1 ms while the program runs.
void host_start() {
  open_missing_standard_handles();
  if (!pause_timer().available() && timeBeginPeriod(1) == TIMERR_NOERROR)
    std::atexit(restore_timer_resolution);
  use_utf8_console();
}

void delay_ms(int milliseconds) {
  if (!pause_timer().wait(milliseconds)) Sleep(static_cast<DWORD>(milliseconds));
}

ConsoleFacts host_console_facts() {
  ConsoleFacts console;
  DWORD processes[2];
  console.processes = static_cast<int>(GetConsoleProcessList(processes, 2));
  DWORD mode = 0;
  console.input_is_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  // Only Wine's ntdll has this export.
  console.under_wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  const HWND window = GetConsoleWindow();
  console.window_shown = window != nullptr && IsWindowVisible(window);
  return console;
}

void defer_interrupts() {
  interrupted = false;
  interrupts = 0;
  ResetEvent(interrupt_event);
  ResetEvent(run_stopped);
  SetConsoleCtrlHandler(note_interrupt, TRUE);
  deferring = true;
}

void restore_interrupts() {
  if (!deferring.exchange(false)) return;
  SetEvent(run_stopped);
  SetConsoleCtrlHandler(note_interrupt, FALSE);
}

bool interrupt_requested() { return interrupted; }

int interrupt_signal() { return interrupted ? SIGINT : 0; }

int interrupt_count() { return interrupts; }

int read_input_byte() {
  static InputReader reader;
  return reader.next(deferring).value_or(EOF);
}
