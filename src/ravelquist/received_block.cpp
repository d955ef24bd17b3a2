/*
 * Polls a port into a block, keeping one byte free for the closing zero.
 */
#include "ravelquist/received_block.h"

int poll_block(int port, ReceivedBlock &block) {
  block.count = RS232_PollComport(port, block.bytes, sizeof block.bytes - 1);
  block.bytes[block.count] = '\0';
  return block.count;
}
