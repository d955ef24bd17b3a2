#pragma once
#include "ravelquist/link/job_end.h"
#include "rs232/rs232.h"

// What one poll of the line brought: at most 4095 bytes, taken as bytes and
// a count (see reply.h for how replies are read from them).
struct ReceivedBlock {
  unsigned char bytes[RS232_POLL_LIMIT];
  int count = 0;
};

// Fills `block` from one poll of `port` and returns its count, 0 when
// nothing had arrived.
int poll_block(int port, ReceivedBlock &block);

// Polls for the next block and, while nothing has come, again every few ms
// for up to `patience_ms`. Returns its count; 0 when nothing came, and then
// `end` says whether that was because the port is gone or an interrupt came
// (checked before every poll); it is left alone otherwise.
int await_block(int port, ReceivedBlock &block, int patience_ms, JobEnd &end);
