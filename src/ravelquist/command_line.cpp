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
    {"backup", '\0', nullptr, "in the menu, keep the cartridge's save before writing one",
     [](CommandLine &o, const std::string &) { o.backup = true; }},
    {"yes", 'y', nullptr, "confirm write-save and erase-save",
     [](CommandLine &o, const std::string &) { o.yes = true; }},
    {"no-verify", '\0', nullptr, "do not read the save back after write-save or erase-save",
     [](CommandLine &o, const std::string &) { o.no_verify = true; }},
    {"no-backup", '\0', nullptr, "do not keep the cartridge's save before write-save or erase-save",
     [](CommandLine &o, const std::string &) { o.no_backup = true; }},
    {"json", '\0', nullptr, "print one JSON object at the end; all else goes to stderr",
     [](CommandLine &o, const std::string &) { o.json = true; }},
    {"report", '\0', nullptr, "write <image>.txt beside each image: hashes, header, findings",
     [](CommandLine &o, const std::string &) { o.report = true; }},
    {"progress", '\0', "MODE", "marks, bar or none (commands: bar on a terminal, else none)",
     [](CommandLine &o, const std::string &value) { o.progress = value; }},
    {"directory", 'C', "DIR", "work in DIR: config.ini, lists and images",
     [](CommandLine &o, const std::string &value) { o.directory = value; }},
};

struct Command {
  const char *name;
  const char *file;  // nullptr: no FILE; else how help names it
  bool file_required;
  const char *help;
};

const Command commands_table[] = {
    {"info", nullptr, false, "show the cartridge's header"},
    {"dump-rom", "[FILE]", false, "dump the ROM (FILE: the title's .gb)"},
    {"dump-save", "[FILE]", false, "dump the save RAM (FILE: the title's .sav)"},
    {"write-save", "FILE", true, "write FILE into the save RAM, after a backup of it"},
    {"erase-save", nullptr, false, "fill the save RAM with 0xFF, after a backup of it"},
};

const Command *find_command(const std::string &word) {
  for (const Command &command : commands_table) {
    if (word == command.name) return &command;
  }
  return nullptr;
}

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
    } else if (!parsed.options.command && find_command(argument) != nullptr) {
      parsed.options.command = argument;
      continue;
    } else if (parsed.options.command && find_command(*parsed.options.command)->file != nullptr &&
               !parsed.options.file && !argument.empty()) {
      parsed.options.file = argument;
      continue;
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
  const CommandLine &o = parsed.options;
  if (!parsed.error.empty()) return parsed;
  if (o.progress && *o.progress != "marks" && *o.progress != "bar" && *o.progress != "none") {
    parsed.error = "--progress takes marks, bar or none, not \"" + *o.progress + "\"";
  } else if (o.command && find_command(*o.command)->file_required && !o.file) {
    parsed.error = *o.command + " needs a FILE";
  } else if (o.json && !o.command) {
    parsed.error = "--json needs a command";
  }
  return parsed;
}

std::string usage_line(const std::string &error) {
  return "ravelquist: " + error +
         "; usage: ravelquist [--port PORT] [--list] [--dat FILE]... [--verify] [--no-pause] "
         "[--help] [--version] [--backup] [--progress MODE] [-C DIR] [--yes] [--no-verify] "
         "[--no-backup] [--json] [--report] [info | dump-rom [FILE] | dump-save [FILE] | "
         "write-save FILE | erase-save]";
}

std::string help_text() {
  std::string text =
      "usage: ravelquist [options] [COMMAND [FILE]]\n"
      "Shows the cartridge in the reader, dumps its ROM and save RAM, and writes a save back.\n"
      "Without a COMMAND it offers a menu.\n\n";
  for (const Option &option : options_table) {
    std::string names = option.short_name != '\0' ? std::string("-") + option.short_name + ", "
                                                  : std::string("    ");
    names += std::string("--") + option.long_name;
    if (option.value_name != nullptr) names += std::string(" ") + option.value_name;
    names.resize(names.size() < 20 ? 20 : names.size() + 1, ' ');
    text += "  " + names + option.help + "\n";
  }
  text += "\nCommands, each run once without the menu:\n";
  for (const Command &command : commands_table) {
    std::string names = command.name;
    if (command.file != nullptr) names += std::string(" ") + command.file;
    names.resize(names.size() < 20 ? 20 : names.size() + 1, ' ');
    text += "  " + names + command.help + "\n";
  }
  text +=
      "\nWithout --port, config.ini in the working folder holds the port index: the COM\n"
      "number minus one (2 for COM3). Without config.ini the port is COM1. --list shows\n"
      "the serial ports there are.\n";
  return text;
}
