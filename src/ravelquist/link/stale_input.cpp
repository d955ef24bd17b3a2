#include "ravelquist/link/stale_input.h"

#include <cstdio>

#include "host/host.h"
#include "ravelquist/link/received_block.h"
#include "rs232/rs232.h"

namespace {
// Polls 100 ms apart: the one 1 s into the input is worth a word to the
// user; by the one 10 s into it, the reader will not stop on its own.
constexpr int PATIENT_ROUNDS = 10;
constexpr int HOPELESS_ROUND = 101;
}  // namespace

JobEnd discard_stale_input(int port) {
  ReceivedBlock block;
  for (int round = 1; poll_block(port, block) > 0; ++round) {
    if (round == PATIENT_ROUNDS) {
      std::printf("\nThe reader is still sending; waiting for it to go quiet...\n");
      std::fflush(stdout);
    }
    if (round == HOPELESS_ROUND) {
      std::printf("\nThe reader keeps sending and does not stop, so nothing was asked of it. "
                  "Unplug it, plug it back in and start Ravelquist again.\n");
      return JobEnd::reader_floods;
    }
    // During a job a babbling reader must not hold Ctrl-C off for 10 s.
    if (interrupt_requested()) return JobEnd::interrupted;
    delay_ms(100);
  }
  return RS232_IsGone(port) ? JobEnd::reader_gone : JobEnd::done;
}
