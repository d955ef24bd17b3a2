#pragma once
// Nothing is lost: before a save is written, the one in the cartridge is
// read into a dated file of its own.
#include <optional>
#include <string>

#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/job_end.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/reader_line.h"

struct SaveBackup {
  bool made = false;         // a read was made (not for a cartridge without save RAM)
  bool trusted = false;      // and may stand for the save: the write may go ahead
  DumpOutcome outcome;       // what that read gave
};

// Reads the cartridge's save into "<name>.<YYYY-MM-DD_HH-MM-SS>.sav" (local
// time), <name> from the title as the menu names images. One line names it,
// or says why the write must not happen: an empty read, or one that cannot
// be trusted, such as one whose `passes` differ. A cartridge whose header
// announces no save RAM is skipped.
JobEnd back_up_save(ReaderLine &line, const std::string &game_title, const HeaderCodes &header,
                    int passes, SaveBackup &backup);
