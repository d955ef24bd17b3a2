#pragma once

// Drops whatever the reader is still sending, so that nothing left over from
// an earlier exchange is taken as the answer to the next command: polls, and
// while a poll finds bytes, waits 100 ms and polls again.
void discard_stale_input(int port);
