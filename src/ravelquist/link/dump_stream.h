#pragma once
#include <functional>

#include "ravelquist/job_end.h"
#include "ravelquist/link/received_block.h"

// How the reader's answer to a dump command ended.
struct DumpStream {
  JobEnd end = JobEnd::done;
  long long size = 0;   // bytes received
  bool capped = false;  // stopped at 8 MiB, more than any cartridge holds
  long line_errors = 0;  // overrun, framing and parity errors the port reported meanwhile
};

// Discards stale input, sends `command` ("READROM\n" or "READRAM\n") and
// hands every block the reader sends to `take`, until the reader falls
// silent, the port is found gone or an interrupt comes.
DumpStream receive_dump(const char *command,
                        const std::function<void(const ReceivedBlock &)> &take);
