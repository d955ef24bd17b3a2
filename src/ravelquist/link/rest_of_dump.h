#pragma once
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// A dump cut off by Ctrl-C leaves the reader sending the rest of the image,
// which may take minutes. Before the run ends, this waits for that rest
// (line.rest_to_come) to come and the line to fall quiet for a second, with
// one line that says about how long it takes at the line's speed; a second
// interrupt ends the wait at once, with one line that says the reader may
// still be sending. Nothing is waited for when the rest is not known, after
// any other signal than SIGINT (a closed terminal, a kill: the program is
// to go), or when the port is found gone.
void await_rest_of_dump(const ReaderLine &line, JobEvents &events);
