// The browser's host: pauses hand the page its turn (emscripten_sleep, with
// the module built for Asyncify), and the page's Stop button is the one
// interrupt. There is no console to read from.
#include <emscripten.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include "host.h"

EM_JS(int, page_stop_requested, (), { return Module.stopRequested ? 1 : 0; });
EM_JS(void, page_clear_stop, (), { Module.stopRequested = false; });

// emscripten's file creation mask starts at 0777, which would leave every
// new file without permissions, unreadable to the page: the usual one.
void host_start() { umask(022); }

void delay_ms(int milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds)); }

ConsoleFacts host_console_facts() { return {}; }

// A Stop before a run has nothing to stop.
void defer_interrupts() { page_clear_stop(); }

void restore_interrupts() {}

bool interrupt_requested() { return page_stop_requested() != 0; }

// Stop is the page's Ctrl-C.
int interrupt_signal() { return interrupt_requested() ? SIGINT : 0; }

int read_input_byte() { return EOF; }
