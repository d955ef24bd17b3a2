#pragma once
#include <functional>
#include <optional>

#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/link/received_block.h"

// How the reader's answer to a dump command ended.
struct DumpStream {
  JobEnd end = JobEnd::done;
  long long size = 0;        // bytes received
  bool capped = false;       // stopped at 8 MiB, more than any cartridge holds
  bool ended_short = false;  // fell silent before the announced size
  long line_errors = 0;      // overrun, framing and parity errors the port reported meanwhile
};

// Discards stale input, sends `command` ("READROM\n" or "READRAM\n") and
// hands every block the reader sends to `take`, until the reader falls
// silent, the port is found gone or an interrupt comes. Short of the
// `announced` size, only a second of silence ends the stream, and the line
// is then left settling, since the rest may still come. An interrupt short
// of that size leaves on `line` how much the reader has still to send.
DumpStream receive_dump(ReaderLine &line, JobEvents &events, const char *command,
                        std::optional<long long> announced,
                        const std::function<void(const ReceivedBlock &)> &take);
