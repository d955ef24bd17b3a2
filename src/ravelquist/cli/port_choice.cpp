#include "ravelquist/cli/port_choice.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "ravelquist/cli/port_list.h"
#include "ravelquist/cli/settings.h"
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

// Whether `text` is `word`, which is in lower case, in any case.
bool is_word(const std::string &text, const std::string &word) {
  if (text.size() != word.size()) return false;
  for (size_t at = 0; at < text.size(); ++at) {
    if (std::tolower(static_cast<unsigned char>(text[at])) != word[at]) return false;
  }
  return true;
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
  if (is_word(text, "auto")) return PortName{0, "", true};
  return PortName{0, text};
}

std::optional<int> resolve_auto_port(PortName &name, JobEvents &events) {
  if (!name.automatic) return std::nullopt;
  const std::vector<RS232_PortDetails> present = RS232_ListPortDetails();
  const std::vector<RS232_PortDetails> readers = reader_ports(present);
  if (readers.size() == 1) {
    std::string error;
    // A name that the option would refuse is still the system's own.
    name = parse_port_name(readers.front().name, error).value_or(PortName{0, readers.front().name});
    return std::nullopt;
  }
  const auto say = [&](const std::string &text) { events.say(LineKind::before_job, text); };
  const bool none = readers.empty();
  say(none ? "No port looks like a cartridge reader (CH340, FTDI, CP210x or Arduino): choose one "
             "with --port."
           : "Several ports look like a cartridge reader: choose one with --port.");
  for (const std::string &port : port_lines(none ? present : readers)) say(port);
  return none ? 1 : 2;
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
  if (name.automatic) return "auto";
  return name.path.empty() ? "COM" + std::to_string(name.com) : name.path;
}

std::string opening_line(const PortName &name) {
  return name.path.empty() ? "Opening COM PORT " + std::to_string(name.com) + "...\n\n"
                           : "Opening PORT " + name.path + "...\n\n";
}
