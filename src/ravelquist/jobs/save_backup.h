#pragma once
// Nothing is lost: before a save is written, the one in the cartridge is
// read into a dated file of its own.
#include <optional>
#include <string>

#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/reader_line.h"

struct SaveBackup {
  JobEnd end = JobEnd::done;
  bool trusted = false;  // the read may stand for the save: the write may go ahead
  DumpOutcome outcome;   // what that read gave
};

// Reads the cartridge's save into "<name>.<YYYY-MM-DD_HH-MM-SS>.sav" (local
// time; "_2" and on when another file has that name), <name> from the title
// as the menu names images, reading it `passes` times. One line names it,
// or says why the write must not happen: an empty read, one that cannot be
// trusted (kept as ".bad"), such as one whose passes differ, or one that no
// file could take. The header announces save RAM: a write to a cartridge
// without it is refused before this.
SaveBackup back_up_save(ReaderLine &line, JobEvents &events, const std::string &game_title,
                        const HeaderCodes &header, int passes);
