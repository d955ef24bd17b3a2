// What the page's calls share across a visit: the sink the page shows the
// jobs through, the one line to the reader, and this round's header.
#pragma once

#include <string>

#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/link/header.h"

JobEvents &page_events();
ReaderLine &page_line();

// The header of this round (the last Connect or the read after a job), and
// the last title that came as printable text, which names the images as in
// the menu.
struct PageRound {
  CartridgeHeader header;
  std::string game_title;
};
PageRound &page_round();

// Shows a dump's trust and hashes among the results.
void show_dump_results(const DumpOutcome &dump);

// Says the reader is gone where the job found it so (through `events`),
// waits for the rest of a dump that Stop cut off as the console does after
// Ctrl-C (a second Stop ends the wait), ends the run's interrupt handling,
// and gives the status the console would end with.
int finish_page_job(JobEnd end, JobEvents &events = page_events());
