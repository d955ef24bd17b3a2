#pragma once
// The ROM and save dumps, for the menu's options 1 and 2 and dump-rom and
// dump-save alike.
#include <optional>
#include <string>

#include "ravelquist/jobs/checks.h"
#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/images/image_check.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

struct DumpRequest {
  ImageKind kind;
  std::string file_name;  // where the image goes, and how the lines name it
  // Refused without a header in this run, which would leave an image named
  // after no title (the commands); the menu dumps under the last title.
  bool needs_header = false;
};

struct DumpJob {
  JobEnd end = JobEnd::done;
  int exit_status = 0;              // for a command
  std::optional<DumpOutcome> dump;  // empty when it was refused
  std::optional<std::string> report;
};

// Dumps into `request.file_name` (see write_to_file) with the passes, lists
// and report that `checks` ask for, and for a Game Boy Camera's save tells
// how to get at its photos. `game_title` names the cartridge.
DumpJob dump_image(ReaderLine &line, JobEvents &events, const CartridgeHeader &cartridge,
                   const std::string &game_title, const DumpRequest &request,
                   const Checks &checks);

// The line that ends a command's clean dump, with what was written and why
// it is trusted: "Wrote TETRIS.gb: 32768 bytes, verified against No-Intro.";
// nothing for a dump that was not kept under its own name as trusted.
std::optional<std::string> written_line(const DumpOutcome &outcome);
