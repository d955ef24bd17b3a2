#pragma once
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// Drops whatever the reader is still sending, so that nothing left over from
// an earlier exchange is taken as the answer to the next command: polls, and
// while a poll finds bytes, waits 100 ms and polls again. A line that is
// settling must first be quiet for 1 s. Gives up after 10 s of input, with
// one line that says so (reader_floods), and stops at once when the port is
// found gone (reader_gone) or an interrupt comes (interrupted).
JobEnd discard_stale_input(ReaderLine &line, JobEvents &events);
