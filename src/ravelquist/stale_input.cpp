#include "ravelquist/stale_input.h"

#include <cstdio>

#include "host/host.h"
#include "ravelquist/received_block.h"

namespace {
// Rounds of 100 ms after which the wait is worth a word to the user.
constexpr int PATIENT_ROUNDS = 10;
}  // namespace

void discard_stale_input(int port) {
  ReceivedBlock block;
  for (int round = 1; poll_block(port, block) > 0; ++round) {
    if (round == PATIENT_ROUNDS) {
      std::printf("\nThe reader is still sending; waiting for it to go quiet...\n");
      std::fflush(stdout);
    }
    delay_ms(100);
  }
}
