#pragma once
// Runs one planned session of the real program against the simulated reader
// and checks what must hold whatever the faults.
#include <filesystem>
#include <string>
#include <vector>

#include "plan.h"
#include "target.h"

struct SessionResult {
  // Each broken rule: "<rule>: <what was seen>".
  std::vector<std::string> violations;
  std::string transcript;  // what the program printed
  std::string ending;      // "exit status 0", "killed by SIGINT", ...
};

// Works in `folder`, which it empties first.
SessionResult run_session(const SessionPlan &plan, Lane lane, const std::filesystem::path &folder);
