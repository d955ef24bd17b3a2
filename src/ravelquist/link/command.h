#pragma once
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// Opens an exchange with the reader: drops stale input, sends `command` and
// gives the reader 500 ms to begin. Anything but `done` when the port is
// found gone, the reader will not stop sending or an interrupt comes while
// it is waited out; nothing is sent then.
JobEnd send_command(ReaderLine &line, JobEvents &events, const char *command);
