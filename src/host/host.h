#pragma once
// The program's seam to the host system, besides the serial layer.

// Once at start, before anything else is opened: a standard descriptor (or
// handle) that the program was started without gets the null device, and
// the host gets whatever it needs for millisecond pacing.
void host_start();

// Does nothing else for at least `milliseconds`.
void delay_ms(int milliseconds);

// What the system says of the console the program runs in, for the choice
// whether to wait for Enter before the end; all false and 0 on POSIX, where a
// program gets no window of its own.
struct ConsoleFacts {
  int processes = 0;              // attached to it, this one included
  bool input_is_console = false;  // standard input reads from it
  bool under_wine = false;
  bool window_shown = false;      // it has a window, and the window is on the screen
};
ConsoleFacts host_console_facts();

// From the start of a run (the banner of the menu or a command, the start of
// photos) to its end, Ctrl-C (on POSIX also SIGHUP and SIGTERM; on Windows
// also Ctrl-Break, closing the console, logoff and shutdown) only raises a
// flag that the run reads at its next step and at every wait, the prompts
// included, so that it leaves its files and the cartridge in a known state,
// says what was stopped and, with --json, still gives its object. Before and
// after a run they end the program as usual. restore_interrupts() says the
// run is over: a closing console on Windows waits for that, within the time
// the system gives.
void defer_interrupts();
void restore_interrupts();
// True once an interrupt came since the last defer_interrupts().
bool interrupt_requested();
// The signal behind the first such interrupt (SIGINT for every console event
// on Windows); 0 while none came.
int interrupt_signal();
// How many interrupts came since the last defer_interrupts(): a wait that
// the first one began, a second one ends.
int interrupt_count();

// The next byte of standard input, or EOF at its end. While interrupts are
// deferred, an interrupt ends the wait for it: EOF then too, and
// interrupt_requested() tells the two apart.
int read_input_byte();
