// The browser's host: pauses hand the page its turn (with the module built
// for Asyncify), and the page's Stop button is the one interrupt: each press
// counts, as each Ctrl-C does. There is no console to read from.
#include <emscripten.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include "host.h"

EM_JS(int, page_stop_presses, (), { return Module.stopPresses || 0; });

// emscripten's file creation mask starts at 0777, which would leave every
// new file without permissions, unreadable to the page: the usual one.
void host_start() { umask(022); }

// A timer that a timer's callback starts waits at least 4 ms in browsers,
// which made an upload's 1 ms between bytes 4.6 ms (8 KiB in 38 s). Short
// pauses go round the page's message queue until their time is up instead,
// still handing the page its turn at each round.
EM_ASYNC_JS(void, page_pause, (int milliseconds), {
  if (milliseconds > 4) {
    await new Promise((resolve) => setTimeout(resolve, milliseconds));
    return;
  }
  const until = performance.now() + milliseconds;
  const channel = new MessageChannel();
  await new Promise((resolve) => {
    channel.port1.onmessage = () => {
      if (performance.now() >= until) resolve(); else channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
  });
  channel.port1.close();
});

void delay_ms(int milliseconds) { page_pause(milliseconds); }

ConsoleFacts host_console_facts() { return {}; }

// The page clears the Stop presses as each job begins, before it copies
// the chosen folder's files: a Stop pressed meanwhile stops the job.
void defer_interrupts() {}

void restore_interrupts() {}

bool interrupt_requested() { return page_stop_presses() > 0; }

int interrupt_count() { return page_stop_presses(); }

// Stop is the page's Ctrl-C.
int interrupt_signal() { return interrupt_requested() ? SIGINT : 0; }

int read_input_byte() { return EOF; }
