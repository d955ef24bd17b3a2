/*
 * Gathers what bears on opening a serial device from its owning group, the group file and the
 * running processes. The device's group number is looked up twice: among the groups this process
 * holds, and in the group file. The two can differ, since a user added to a group after logging in
 * is listed there while running processes still lack it. The daemon checks need no device.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/serial_access.h"

namespace fs = std::filesystem;

namespace {

// The name of this run's user; empty when the system has none for it.
std::string user_name() {
  const passwd *entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

bool run_holds_group(gid_t group) {
  // getgroups may leave out the effective group, so it is compared by itself.
  if (getegid() == group) return true;
  // A size of 0 only asks for the count; the second call fills the list.
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The line of the group file for `group`: "name:x:gid:user,user".
struct GroupEntry {
  std::string name;
  std::vector<std::string> members;
};

std::optional<GroupEntry> group_entry(const fs::path &group_file, gid_t group) {
  std::ifstream file(group_file);
  std::string line;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ':');) fields.push_back(field);
    // Compared as text, so group 20 matches the third field "20" only; shorter lines are passed
    // over.
    if (fields.size() < 3 || fields[2] != std::to_string(group)) continue;
    GroupEntry entry{fields[0], {}};
    // "dialout:x:20:" splits into three fields, as getline gives no empty last one: the group then
    // has no members.
    if (fields.size() > 3) {
      std::stringstream members(fields[3]);
      for (std::string member; std::getline(members, member, ',');) entry.members.push_back(member);
    }
    return entry;
  }
  return std::nullopt;
}

// Whether a process of that name runs: its name as /proc/<pid>/comm has it.
bool process_runs(const fs::path &proc, const std::string &name) {
  std::error_code error;
  // With the error code a missing or unreadable directory throws nothing and counts as no such
  // process.
  for (fs::directory_iterator at(proc, error), end; !error && at != end; at.increment(error)) {
    const std::string pid = at->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(at->path() / "comm");
    std::string command;
    // A process that ended meanwhile has no readable comm and is passed over. Linux cuts these
    // names to 15 characters; "ModemManager", with 12, fits whole.
    if (std::getline(comm, command) && command == name) return true;
  }
  return false;
}

}  // namespace

SerialAccessFacts serial_access_facts_under(const std::string &device, const std::string &root) {
  SerialAccessFacts facts;
  facts.root = geteuid() == 0;
  const fs::path base(root);
  struct stat status {};
  // The device as given is absolute; under the root it is a path below it.
  const fs::path at = base / fs::path(device).relative_path();
  // An empty device would leave the root directory itself as the path, which stat finds, so it is
  // ruled out first.
  if (!device.empty() && stat(at.c_str(), &status) == 0) {
    facts.device_found = true;
    facts.group_held = run_holds_group(status.st_gid);
    const std::optional<GroupEntry> entry = group_entry(base / "etc" / "group", status.st_gid);
    facts.group = entry ? entry->name : std::to_string(status.st_gid);
    const std::string user = user_name();
    // A user's primary group often doesn't list them, so this can be false while group_held is
    // true.
    facts.group_lists_user =
        entry && !user.empty() &&
        std::find(entry->members.begin(), entry->members.end(), user) != entry->members.end();
  }
  const fs::path proc = base / "proc";
  facts.braille_daemon = process_runs(proc, "brltty");
  facts.modem_manager = process_runs(proc, "ModemManager");
  return facts;
}

std::optional<SerialAccessFacts> serial_access_facts(const std::string &device) {
  return serial_access_facts_under(device, "/");
}
