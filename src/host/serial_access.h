#pragma once
// What the system says about who may open a serial device and what else may
// be using it: the checks for a reader that does not answer on Linux. It
// only looks (at the device, the group database and the running processes);
// it never runs a command.
#include <optional>
#include <string>

struct SerialAccessFacts {
  bool device_found = false;
  // The device's group by name, or its number when the group database has
  // no name for it; empty when the device is not found.
  std::string group;
  bool group_held = false;        // this run is in the device's group
  bool group_lists_user = false;  // the group database puts the user in it
  bool root = false;              // this run may open any device
  bool braille_daemon = false;    // brltty runs: it claims CH340 adapters
  bool modem_manager = false;     // ModemManager runs: it probes new ACM ports
};

// The facts for `device` ("" for the daemons alone); empty where the system
// keeps no such facts (Windows).
std::optional<SerialAccessFacts> serial_access_facts(const std::string &device);

#ifndef _WIN32
// The same, with `root` standing for "/": the device, /etc/group and /proc
// are looked for under it. The run's own user and groups are the real ones.
SerialAccessFacts serial_access_facts_under(const std::string &device, const std::string &root);
#endif
