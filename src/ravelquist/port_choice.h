#pragma once
#include <optional>
#include <string>

// The port the user chose: COMn, or a device path.
struct PortName {
  int com = 0;       // n of COMn, when there is no path
  std::string path;  // the device path; empty for COMn
};

// Reads --port's value: "COMn" (any case, also as \\.\COMn) for n from 1 to
// the highest this system can name, else a device path. Empty, with `error`
// set, when it names no port.
std::optional<PortName> parse_port_name(const std::string &text, std::string &error);

// Makes the port reachable through the serial layer and records it in
// cport_nr.
void choose_port(const PortName &name);

// "COMn" or the path, as messages name the port.
std::string port_label(const PortName &name);

// The banner's line that names the port, with its empty line after it.
std::string opening_line(const PortName &name);
