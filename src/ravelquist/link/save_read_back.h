#pragma once
#include <optional>
#include <vector>

#include "ravelquist/known_good/read_back.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

struct SaveReadBack {
  JobEnd end = JobEnd::done;
  std::optional<ReadBackComparison> compared;  // empty when it was not compared
};

// Reads the save RAM back as its dump does, into no file, and says in one
// line whether it holds `expected`, what the cartridge should hold now, byte
// for byte, or why it was not checked.
SaveReadBack read_save_back(ReaderLine &line, JobEvents &events,
                            const std::vector<unsigned char> &expected);
