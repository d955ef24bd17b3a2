#pragma once
// The rules that hold whatever the reader, the user or the system does, and
// what a session saw that they are judged on.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plan.h"

// One simulated reader and its cartridge.
struct CartridgeSeen {
  std::string rom;
  std::size_t ram_size = 0;
  std::string save_before, save_after;
  std::vector<std::string> log;  // the reader's events
};

// One run of the program.
struct RunSeen {
  const CommandRun *command = nullptr;  // the menu and photos have none
  std::optional<int> status;            // as Child::wait_exit gives it
  int signal = 0;                       // the one it was sent, if any
  bool signalled_in_job = false;
  std::string output;  // its standard output as read
  std::string errors;  // its standard error
  std::set<int> closed_descriptors;
  std::size_t cartridge = 0;
  std::vector<char> keys;     // the menu: sent at each menu
  std::vector<bool> said_y;   // "y" to the erase question, at each menu
};

struct SessionSeen {
  const SessionPlan *plan = nullptr;
  std::filesystem::path work;
  std::vector<CartridgeSeen> cartridges;
  std::vector<RunSeen> runs;
  std::string write_file;  // what write-save was given, under the working folder
  std::map<std::string, std::string> earlier;         // name under work: its bytes before
  std::map<std::string, std::string> leftover_bytes;  // planted leftovers: their bytes
  std::map<std::string, std::string> work_before;     // every entry under work: what it was
  std::map<std::string, std::string> outside_before, outside_after;
  std::set<std::string> beside_before, beside_after;  // the session folder's own entries
  std::string outside_victim;  // where the planted links lead
};

// Each broken rule: "<rule>: <what was seen>".
std::vector<std::string> broken_rules(const SessionSeen &seen);

// "exit status 3", "killed by SIGTERM", "still running".
std::string status_text(std::optional<int> status);

// Where a path leads, for the snapshots: "file <hash> of <n> bytes", "folder",
// "link to ...", "missing".
std::string what_is(const std::filesystem::path &path);
// Every entry below `folder` and what it is.
std::map<std::string, std::string> snapshot(const std::filesystem::path &folder);

// A job started and has not finished: what a signal then interrupts. The
// menu's blank line after each job, or a command's line after its progress,
// is not there yet.
bool in_menu_job(const std::string &transcript);
bool in_command_job(const std::string &human);

// Where a run's human lines went: stderr for --json; both for photos.
std::string human_text(const SessionSeen &seen, const RunSeen &run);
