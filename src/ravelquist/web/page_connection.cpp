// The page's call for a port that failed outside a job's reads (unplugged
// between jobs, or a read error then): the console's line for a reader that
// is gone, once.
#include <emscripten.h>

#include "ravelquist/link/job_end.h"
#include "ravelquist/web/page_session.h"
#include "rs232/rs232.h"

extern "C" {

// Says the reader is gone unless the job that found it so already did; 1
// when it said so now.
EMSCRIPTEN_KEEPALIVE int page_reader_lost() {
  const int port = page_line().port;
  if (RS232_IsGone(port) != 0) return 0;
  // The serial layer finds the port gone once the bytes that came before
  // the failure are read: those of a reader that is gone are of no use.
  unsigned char bytes[RS232_POLL_LIMIT];
  while (RS232_PollComport(port, bytes, RS232_POLL_LIMIT) > 0) {
  }
  page_events().say(LineKind::reader_gone, reader_gone_line(page_line()));
  return 1;
}

}  // extern "C"
