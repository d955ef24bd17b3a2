#pragma once
// What a one-shot command did, as its JSON object tells scripts.
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/jobs/save_backup.h"
#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/known_good/read_back.h"
#include "ravelquist/link/header.h"

struct CommandRecord {
  std::string command;
  std::string port;
  int exit_status = 0;
  std::optional<std::string> title;  // with `header`, when a header came
  HeaderCodes header;
  std::optional<std::string> file;   // the image written, or the save sent
  std::optional<long long> bytes;    // its size, or the bytes sent
  std::optional<long long> expected_bytes;
  std::optional<DumpOutcome> dump;   // the dump commands
  std::vector<std::string> findings;  // every line shown but the header's and the openings
  std::optional<SaveBackup> backup;
  std::optional<ReadBackComparison> read_back;
  std::optional<std::string> report;
};
