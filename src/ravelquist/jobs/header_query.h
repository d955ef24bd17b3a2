#pragma once
// The jobs: each takes the line, the parsed header where it needs one, its
// inputs and the sink its lines, progress and question go to, and returns
// what happened. None prints, and none reads a global.
#include "ravelquist/link/header.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

struct HeaderQuery {
  JobEnd end = JobEnd::done;
  CartridgeHeader header;  // read once, as the reply came
};

// Asks the reader for the header (see request_header) and tells what came:
// the line that says an interrupt stopped it, the line for a reader that
// did not answer, and the reply's labelled lines.
HeaderQuery query_header(ReaderLine &line, JobEvents &events);
