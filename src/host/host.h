#pragma once
// The program's seam to the host system, besides the serial layer.

// Once at start, before anything else is opened: a standard descriptor (or
// handle) that the program was started without gets the null device, and
// the host gets whatever it needs for millisecond pacing.
void host_start();

// Does nothing else for at least `milliseconds`.
void delay_ms(int milliseconds);

// True when the program has a console window of its own (it was started by a
// double-click, not from a shell) and reads its input from it: the window
// then closes the moment the program ends.
bool host_console_is_own();

// While a job runs, Ctrl-C (on POSIX also SIGHUP and SIGTERM; on Windows
// also Ctrl-Break, closing the console, logoff and shutdown) only raises a
// flag that the job reads at its next step, so that it can leave its files
// and the cartridge in a known state. Outside a job they end the program as
// usual. restore_interrupts() says the job's files are in order: a closing
// console on Windows waits for that, within the time the system gives.
void defer_interrupts();
void restore_interrupts();
// True once an interrupt came since the last defer_interrupts().
bool interrupt_requested();
// The signal behind the first such interrupt (SIGINT for every console event
// on Windows); 0 while none came.
int interrupt_signal();
