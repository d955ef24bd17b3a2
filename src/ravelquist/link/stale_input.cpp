#include "ravelquist/link/stale_input.h"

#include "host/host.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/received_block.h"
#include "rs232/rs232.h"

JobEnd discard_stale_input(ReaderLine &line, JobEvents &events) {
  using namespace protocol;
  line.rest_to_come = 0;  // what is left of an earlier dump is stale input here
  const int quiet_needed_ms = line.settling ? SHORT_DUMP_SILENCE_MS : 0;
  ReceivedBlock block;
  int last_input_ms = 0;  // the poll that last found bytes, or the start
  bool told = false;
  for (int at_ms = 0;; at_ms += STALE_POLL_MS) {
    // A babbling reader must not hold Ctrl-C off for 10 s, and a quiet one
    // must not get the command that an interrupt came before.
    if (interrupt_requested()) return JobEnd::interrupted;
    if (poll_block(line.port, block) > 0) {
      last_input_ms = at_ms;
      // The tenth poll in a row that finds bytes closes a second of input.
      if (!told && at_ms + STALE_POLL_MS >= STALE_NOTICE_MS) {
        events.say(LineKind::waiting, "The reader is still sending; waiting for it to go quiet...");
        told = true;
      }
      if (at_ms >= STALE_LIMIT_MS) {
        events.say(LineKind::waiting,
                   "The reader keeps sending and does not stop, so nothing was asked of it. "
                   "Unplug it, plug it back in and start Ravelquist again.");
        return JobEnd::reader_floods;
      }
    } else if (RS232_IsGone(line.port)) {
      return JobEnd::reader_gone;
    } else if (at_ms - last_input_ms >= quiet_needed_ms) {
      line.settling = false;
      return JobEnd::done;
    }
    delay_ms(STALE_POLL_MS);
  }
}
