#include "ravelquist/port_choice.h"

#include <cctype>

#include "ravelquist/settings.h"
#include "rs232/rs232.h"

namespace {

// The n of "COMn" in any case; -1 when the text is not of that form.
long com_digits(const std::string &text) {
  if (text.size() < 4 || text.size() > 12) return -1;
  for (size_t at = 0; at < 3; ++at) {
    if (std::toupper(static_cast<unsigned char>(text[at])) != "COM"[at]) return -1;
  }
  for (size_t at = 3; at < text.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return -1;
  }
  return std::stol(text.substr(3));
}

}  // namespace

std::optional<PortName> parse_port_name(const std::string &text, std::string &error) {
  const std::string device_prefix = "\\\\.\\";
  const std::string bare =
      text.compare(0, device_prefix.size(), device_prefix) == 0 ? text.substr(device_prefix.size())
                                                                 : text;
  if (text.empty()) {
    error = "the port is empty: give COMn or a device path";
    return std::nullopt;
  }
  if (long com = com_digits(bare); com >= 0) {
    if (com < 1 || com > RS232_COM_LIMIT) {
      error = bare + " is not a port here: COM1 to COM" + std::to_string(RS232_COM_LIMIT) +
              (RS232_COM_LIMIT == RS232_PORT_COUNT ? ", or a device path" : "");
      return std::nullopt;
    }
    return PortName{static_cast<int>(com), ""};
  }
  return PortName{0, text};
}

void choose_port(const PortName &name) {
  const bool com = name.path.empty();
  if (com && name.com <= RS232_PORT_COUNT) {
    cport_nr = name.com - 1;  // as config.ini would give it
  } else {
    // Any other port is opened through the first index, by its device name
    // (COM ports beyond the table exist only on Windows).
    cport_nr = 0;
    const std::string device = com ? "\\\\.\\COM" + std::to_string(name.com) : name.path;
    RS232_SetDevice(cport_nr, device.c_str());
  }
}

std::string port_label(const PortName &name) {
  return name.path.empty() ? "COM" + std::to_string(name.com) : name.path;
}

std::string opening_line(const PortName &name) {
  return name.path.empty() ? "Opening COM PORT " + std::to_string(name.com) + "...\n\n"
                           : "Opening PORT " + name.path + "...\n\n";
}
