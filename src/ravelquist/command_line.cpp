#include "ravelquist/command_line.h"

#include "rs232/rs232.h"

namespace {

// Device paths are ports only where the table of COM ports is all there is.
constexpr bool device_paths = RS232_COM_LIMIT == RS232_PORT_COUNT;

struct Option {
  const char *long_name;
  char short_name;  // '\0': none
  const char *value_name;  // nullptr: takes no value
  const char *help;
  void (*apply)(CommandLine &options, const std::string &value);
};

const Option options_table[] = {
    {"port", 'p', "PORT",
     device_paths ? "the reader's port: COMn or a device path"
                  : "the reader's port: COM1 to COM255",
     [](CommandLine &o, const std::string &value) { o.port = value; }},
    {"list", 'l', nullptr, "show the serial ports present, then exit",
     [](CommandLine &o, const std::string &) { o.list = true; }},
    {"no-pause", '\0', nullptr, "do not wait for Enter before a window of its own closes",
     [](CommandLine &o, const std::string &) { o.no_pause = true; }},
    {"help", 'h', nullptr, "show this help, then exit",
     [](CommandLine &o, const std::string &) { o.help = true; }},
    {"version", 'V', nullptr, "show the version, then exit",
     [](CommandLine &o, const std::string &) { o.version = true; }},
    {"dat", '\0', "FILE",
     "check ROM dumps against this list too, beside the *.dat here (repeatable)",
     [](CommandLine &o, const std::string &value) { o.dat_files.push_back(value); }},
    {"verify", '\0', nullptr, "read each written save back and compare it with what was sent",
     [](CommandLine &o, const std::string &) { o.verify = true; }},
};

const Option *find_long(const std::string &name) {
  for (const Option &option : options_table) {
    if (name == option.long_name) return &option;
  }
  return nullptr;
}

const Option *find_short(char name) {
  for (const Option &option : options_table) {
    if (option.short_name != '\0' && name == option.short_name) return &option;
  }
  return nullptr;
}

// Everything an option can be given as, for messages: "-p/--port".
std::string spelled(const Option &option) {
  std::string text = option.short_name != '\0' ? std::string("-") + option.short_name + "/" : "";
  return text + "--" + option.long_name;
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string> &arguments) {
  ParsedCommandLine parsed;
  for (size_t at = 0; at < arguments.size() && parsed.error.empty(); ++at) {
    const std::string &argument = arguments[at];
    const Option *option = nullptr;
    std::optional<std::string> attached;  // a value in the same argument
    if (argument.compare(0, 2, "--") == 0 && argument.size() > 2) {
      size_t equals = argument.find('=');
      option = find_long(argument.substr(2, equals == std::string::npos ? equals : equals - 2));
      if (equals != std::string::npos) attached = argument.substr(equals + 1);
    } else if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-') {
      option = find_short(argument[1]);
      if (argument.size() > 2) attached = argument.substr(2);
    } else {
      parsed.error = "unexpected argument \"" + argument + "\"";
      break;
    }
    if (option == nullptr) {
      parsed.error = "unknown option \"" + argument + "\"";
    } else if (option->value_name == nullptr && attached) {
      parsed.error = spelled(*option) + " takes no value";
    } else if (option->value_name == nullptr) {
      option->apply(parsed.options, "");
    } else if (!attached && at + 1 < arguments.size()) {
      option->apply(parsed.options, arguments[++at]);
    } else if (!attached || attached->empty()) {
      parsed.error = spelled(*option) + " needs a " + option->value_name;
    } else {
      option->apply(parsed.options, *attached);
    }
  }
  return parsed;
}

std::string usage_line(const std::string &error) {
  return "ravelquist: " + error +
         "; usage: ravelquist [--port PORT] [--list] [--dat FILE]... [--verify] [--no-pause] "
         "[--help] [--version]";
}

std::string help_text() {
  std::string text =
      "usage: ravelquist [options]\n"
      "Shows the cartridge in the reader, dumps its ROM and save RAM, and writes a save back.\n\n";
  for (const Option &option : options_table) {
    std::string names = option.short_name != '\0' ? std::string("-") + option.short_name + ", "
                                                  : std::string("    ");
    names += std::string("--") + option.long_name;
    if (option.value_name != nullptr) names += std::string(" ") + option.value_name;
    names.resize(names.size() < 20 ? 20 : names.size() + 1, ' ');
    text += "  " + names + option.help + "\n";
  }
  text +=
      "\nWithout --port, config.ini in the working folder holds the port index: the COM\n"
      "number minus one (2 for COM3). Without config.ini the port is COM1. --list shows\n"
      "the serial ports there are.\n";
  return text;
}
