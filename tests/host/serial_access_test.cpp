/*
 * Checks the facts gathered about access to a serial port against a made-up root folder, so the
 * outcome does not depend on the machine's real devices, groups or daemons. Each test writes the
 * device, group file and process names it needs under a ScratchDir, then asks
 * serial_access_facts_under() about a path as seen from that root. The user and group are the real
 * ones of this run, since the facts are compared with the running process.
 */
#include "host/serial_access.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path &file, const std::string &text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The effective user's name, or empty when the system has no entry for it.
std::string this_user() {
  const passwd *entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

}  // namespace

// A tree standing for /: the device, the group file and the processes.
TEST(SerialAccessFacts, AreReadFromTheDeviceTheGroupFileAndTheProcesses) {
  ScratchDir root;
  const fs::path base(root.path());
  write(base / "dev" / "ttyUSB0", "");  // made with this run's own group
  const gid_t gid = getegid();
  // The first group also lists this user but has another number, so "dialout" can only be found by
  // the device's group number, not by membership.
  write(base / "etc" / "group", "other:x:" + std::to_string(gid + 1) + ":" + this_user() +
                                    "\ndialout:x:" + std::to_string(gid) + ":someone," +
                                    this_user() + "\n");
  write(base / "proc" / "1" / "comm", "systemd\n");
  write(base / "proc" / "812" / "comm", "brltty\n");
  write(base / "proc" / "904" / "comm", "ModemManager\n");
  write(base / "proc" / "self-like" / "comm", "ignored\n");

  const SerialAccessFacts facts = serial_access_facts_under("/dev/ttyUSB0", root.path());
  EXPECT_TRUE(facts.device_found);
  EXPECT_EQ(facts.group, "dialout");
  // Held because the device has the group this process runs with.
  EXPECT_TRUE(facts.group_held);
  EXPECT_TRUE(facts.group_lists_user);
  EXPECT_EQ(facts.root, geteuid() == 0);
  EXPECT_TRUE(facts.braille_daemon);
  EXPECT_TRUE(facts.modem_manager);
}

TEST(SerialAccessFacts, TellAMissingDeviceAndAnUnnamedGroup) {
  ScratchDir root;
  const fs::path base(root.path());
  write(base / "proc" / "7" / "comm", "brlttyx\n");  // a name is matched whole
  SerialAccessFacts facts = serial_access_facts_under("/dev/ttyACM0", root.path());
  EXPECT_FALSE(facts.device_found);
  EXPECT_EQ(facts.group, "");
  EXPECT_FALSE(facts.braille_daemon);
  EXPECT_FALSE(facts.modem_manager);

  // An empty path joined to the root would name the root folder itself, which exists.
  EXPECT_FALSE(serial_access_facts_under("", root.path()).device_found);  // no port: no device

  write(base / "dev" / "ttyACM0", "");  // no group file: the group's number
  facts = serial_access_facts_under("/dev/ttyACM0", root.path());
  EXPECT_TRUE(facts.device_found);
  EXPECT_EQ(facts.group, std::to_string(getegid()));
  EXPECT_FALSE(facts.group_lists_user);
}
