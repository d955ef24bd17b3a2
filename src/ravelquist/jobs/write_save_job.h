#pragma once
// A save into the cartridge, for the menu's option 3 and write-save and
// erase-save alike, in this order: the refusals, the question, the save
// kept first, the upload and its read-back.
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/jobs/save_backup.h"
#include "ravelquist/jobs/write_refusal.h"
#include "ravelquist/known_good/read_back.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

struct SaveWriteRequest {
  SaveWrite write = SaveWrite::from_file;
  std::string file_name;  // the save to send; unused by an erase
  // The file as read before the port was opened (the commands); read here,
  // after the refusals that need no file, when empty (the menu).
  std::optional<std::vector<unsigned char>> file_bytes;
  bool back_up = false;    // keep the cartridge's save first
  bool read_back = false;  // and compare what it holds afterwards
  int save_passes = 1;     // of the save kept first
  bool report = false;     // of the save kept first
  std::string declined_line;  // the face's answer to a "no": "Aborted."
};

struct SaveWriteJob {
  JobEnd end = JobEnd::done;
  int exit_status = 0;  // for a command
  // Past the refusals that need no file: what the cartridge's save was
  // measured against, the header's size when it is known.
  bool prepared = false;
  std::optional<long long> cartridge_bytes;
  std::optional<SaveBackup> backup;
  std::optional<std::string> report;  // the backup's
  std::optional<long long> bytes_sent;
  std::optional<ReadBackComparison> read_back;
};

SaveWriteJob write_save_job(ReaderLine &line, JobEvents &events, const CartridgeHeader &header,
                            const std::string &game_title, SaveWriteRequest request);
