/*
 * Keeps the program waiting after a first Ctrl-C cut a dump short, reading and dropping what the
 * reader still sends. The known rest sets the time in the message; silence, not a byte count, ends
 * the wait.
 */
#include "ravelquist/link/rest_of_dump.h"

#include <csignal>
#include <string>

#include "host/host.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/received_block.h"
#include "rs232/rs232.h"

namespace {

// "about 3 min": how long `bytes` take at the line's speed.
std::string time_on_the_line(long long bytes) {
  using namespace protocol;
  const long long bytes_a_second = LINE_BAUD / BITS_PER_BYTE;
  // Rounded up: 1048576 bytes at 5760 a second give 183 s, shown as "about 3 min"; 89 s shows as 1
  // min and 90 s as 2.
  const long long seconds = (bytes + bytes_a_second - 1) / bytes_a_second;
  if (seconds < 60) return "about " + std::to_string(seconds) + " s";
  return "about " + std::to_string((seconds + 30) / 60) + " min";
}

}  // namespace

void await_rest_of_dump(const ReaderLine &line, JobEvents &events) {
  using namespace protocol;
  const long long rest = line.rest_to_come;
  if (rest <= 0 || interrupt_signal() != SIGINT || interrupt_count() != 1) return;
  events.say(LineKind::interrupted, "The reader is still sending the rest of the image, " +
                                        time_on_the_line(rest) +
                                        "; waiting for it to finish (Ctrl-C again stops "
                                        "waiting)...");
  ReceivedBlock block;
  int quiet_ms = 0;
  // Ten empty polls in a row, 100 ms apart, make the second of quiet; a block in between starts
  // the count again.
  while (quiet_ms < SHORT_DUMP_SILENCE_MS) {
    if (interrupt_count() > 1) {
      // Whatever still comes is the next start's stale input to wait out.
      events.say(LineKind::interrupted,
                 "Stopped waiting: the reader may still be sending. The next start waits up to " +
                     std::to_string(STALE_LIMIT_MS / 1000) +
                     " s for it to go quiet; if it is still sending then, unplug it and plug it "
                     "back in.");
      return;
    }
    if (poll_block(line.port, block) > 0) {
      quiet_ms = 0;
    } else if (RS232_IsGone(line.port)) {
      return;
    } else {
      quiet_ms += STALE_POLL_MS;
    }
    delay_ms(STALE_POLL_MS);
  }
}
