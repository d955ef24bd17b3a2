#include "ravelquist/cli/exit_pause.h"

#include <cstdio>

#include "host/host.h"

bool pauses_before_exit(const ConsoleFacts &console, bool no_pause_option) {
  // From a shell the console is the shell's too, so more than one process is
  // on it. Wine run from a Unix terminal makes that terminal a console with
  // this program alone on it, and a window that is never shown (checked on
  // Wine 8); Windows shows the window of a console it makes for a
  // double-click, or in Windows Terminal hides it, so only under Wine does
  // the hidden window say that the console outlives the program.
  const bool own = console.processes == 1 && console.input_is_console &&
                   !(console.under_wine && !console.window_shown);
  return own && !no_pause_option;
}

void wait_for_enter() {
  std::printf("Press Enter to close this window.");
  std::fflush(stdout);
  for (int c = read_input_byte(); c != '\n' && c != EOF; c = read_input_byte()) {
  }
}
