#pragma once
#include <optional>
#include <string>

#include "ravelquist/link/job_events.h"

// The port the user chose: COMn, a device path, or the one that looks like
// a reader.
struct PortName {
  int com = 0;       // n of COMn, when there is no path
  std::string path;  // the device path; empty for COMn
  bool automatic = false;  // "auto": neither is known until resolve_auto_port
};

// Reads --port's value: "COMn" (any case, also as \\.\COMn) for n from 1 to
// the highest this system can name, "auto" in any case, else a device path.
// Empty, with `error` set, when it names no port.
std::optional<PortName> parse_port_name(const std::string &text, std::string &error);

// For "auto": makes `name` the one port present that looks like a cartridge
// reader. With none it tells `events` so and the ports there are, and gives
// status 1; with several it tells those and gives status 2. Nothing for any
// other name.
std::optional<int> resolve_auto_port(PortName &name, JobEvents &events);

// Makes the port reachable through the serial layer and records it in
// cport_nr.
void choose_port(const PortName &name);

// "COMn" or the path, as messages name the port; "auto" while none is chosen.
std::string port_label(const PortName &name);

// The banner's line that names the port, with its empty line after it.
std::string opening_line(const PortName &name);
