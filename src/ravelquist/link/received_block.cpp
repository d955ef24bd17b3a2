/*
 * Reads blocks from the port, either with one poll or by repeating poll_block until bytes come,
 * the job must end or patience runs out.
 */
#include "ravelquist/link/received_block.h"

#include "host/host.h"
#include "ravelquist/link/protocol.h"

using protocol::QUICK_POLL_MS;

int poll_block(int port, ReceivedBlock &block) {
  block.count = RS232_PollComport(port, block.bytes, protocol::POLL_CAPACITY);
  return block.count;
}

int await_block(int port, ReceivedBlock &block, int patience_ms, JobEnd &end) {
  for (int waited = 0;; waited += QUICK_POLL_MS) {
    if (interrupt_requested()) {
      end = JobEnd::interrupted;
      return 0;
    }
    // Polled before the gone check, so bytes that are already there are still delivered.
    if (poll_block(port, block) > 0) return block.count;
    if (RS232_IsGone(port)) {
      end = JobEnd::reader_gone;
      return 0;
    }
    if (waited >= patience_ms) return 0;
    delay_ms(QUICK_POLL_MS);
  }
}
