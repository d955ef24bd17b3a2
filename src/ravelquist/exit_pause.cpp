/*
 * Keeps the program's own console window open until Enter is pressed.
 */
#include "ravelquist/exit_pause.h"

#include <cstdio>

#include "host/host.h"

bool pauses_before_exit(bool console_is_own, bool no_pause_option) {
  return console_is_own && !no_pause_option;
}

void wait_for_enter() {
  std::printf("Press Enter to close this window.");
  // Without a newline, the prompt could stay in stdout's buffer.
  std::fflush(stdout);
  for (int c = read_input_byte(); c != '\n' && c != EOF; c = read_input_byte()) {
  }
}
