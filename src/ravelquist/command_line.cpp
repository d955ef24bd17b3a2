/*
 * Turns the argument words into a CommandLine and an error text, and builds the help from the same
 * two tables. Options go through parse_options to the setters in options_table; other words go to
 * take_operand, which looks them up in commands_table. Rules that span several options are checked
 * only after every word has parsed. A stored command is always a word from commands_table, and
 * later lookups rely on that when they use find_command's result without a null test.
 */
#include "ravelquist/command_line.h"

#include "ravelquist/option_table.h"
#include "ravelquist/photos/photo_options.h"
#include "rs232/rs232.h"

namespace {

// Device paths are ports only where the table of COM ports is all there is.
constexpr bool device_paths = RS232_COM_LIMIT == RS232_PORT_COUNT;

using Option = OptionEntry<CommandLine>;

// Each setter returns an error text, empty when the value was taken. A null value name marks a
// switch, and '\0' an option without a short letter. The mode of --progress is stored as given
// here and judged in parse_command_line.
const Option options_table[] = {
    {"port", 'p', "PORT",
     device_paths ? "the reader's port: COMn or a device path"
                  : "the reader's port: COM1 to COM255",
     [](CommandLine &o, const std::string &value) { o.port = value; return std::string(); }},
    {"list", 'l', nullptr, "show the serial ports present, then exit",
     [](CommandLine &o, const std::string &) { o.list = true; return std::string(); }},
    {"no-pause", '\0', nullptr, "do not wait for Enter before a window of its own closes",
     [](CommandLine &o, const std::string &) { o.no_pause = true; return std::string(); }},
    {"help", 'h', nullptr, "show this help, then exit",
     [](CommandLine &o, const std::string &) { o.help = true; return std::string(); }},
    {"version", 'V', nullptr, "show the version, then exit",
     [](CommandLine &o, const std::string &) { o.version = true; return std::string(); }},
    {"dat", '\0', "FILE",
     "check ROM dumps against this list too, beside the *.dat here (repeatable)",
     [](CommandLine &o, const std::string &value) {
       // Appends where the other setters assign, so several lists can be named and keep their
       // order.
       o.dat_files.push_back(value);
       return std::string();
     }},
    {"verify", '\0', nullptr, "read each written save back and compare it with what was sent",
     [](CommandLine &o, const std::string &) { o.verify = true; return std::string(); }},
    {"backup", '\0', nullptr, "in the menu, keep the cartridge's save before writing one",
     [](CommandLine &o, const std::string &) { o.backup = true; return std::string(); }},
    {"yes", 'y', nullptr, "confirm write-save and erase-save",
     [](CommandLine &o, const std::string &) { o.yes = true; return std::string(); }},
    {"no-verify", '\0', nullptr, "do not read the save back after write-save or erase-save",
     [](CommandLine &o, const std::string &) { o.no_verify = true; return std::string(); }},
    {"no-backup", '\0', nullptr, "do not keep the cartridge's save before write-save or erase-save",
     [](CommandLine &o, const std::string &) { o.no_backup = true; return std::string(); }},
    {"json", '\0', nullptr, "print one JSON object at the end; all else goes to stderr",
     [](CommandLine &o, const std::string &) { o.json = true; return std::string(); }},
    {"report", '\0', nullptr, "write <image>.txt beside each image: hashes, header, findings",
     [](CommandLine &o, const std::string &) { o.report = true; return std::string(); }},
    {"progress", '\0', "MODE", "marks, bar or none (commands: bar on a terminal, else none)",
     [](CommandLine &o, const std::string &value) { o.progress = value; return std::string(); }},
    {"passes", '\0', "N",
     "read each dump 1 to 3 times, trusted if all agree; commands read saves twice",
     [](CommandLine &o, const std::string &value) {
       // Compares whole strings, so "02", "+1" and an empty value are refused, and one digit is
       // certain below: "3" gives '3' - '0' = 3.
       if (value != "1" && value != "2" && value != "3") {
         return "--passes takes 1, 2 or 3, not \"" + value + "\"";
       }
       o.passes = value[0] - '0';
       return std::string();
     }},
    {"rename", '\0', nullptr, "verify: give each verified image its name in the lists",
     [](CommandLine &o, const std::string &) { o.rename = true; return std::string(); }},
    {"missing", '\0', "SET", "verify: list the games of the lists' SET that are not here",
     [](CommandLine &o, const std::string &value) { o.missing_set = value; return std::string(); }},
    {"directory", 'C', "DIR", "work in DIR: config.ini, lists and images",
     [](CommandLine &o, const std::string &value) { o.directory = value; return std::string(); }},
};

// One row for each command word. The same row steers parsing, the check for a required FILE, the
// help and needs_reader.
struct Command {
  const char *name;
  const char *file;  // nullptr: no FILE; else how help names it
  bool file_required;
  const char *help;
  // Takes the words after it as a command line of its own, and needs no reader.
  bool own_command_line;
};

// verify is not marked as having its own command line, so the shared options may stand before or
// after it. Its FILE text serves only the help, since take_operand collects its words before it
// looks at that field.
const Command commands_table[] = {
    {"info", nullptr, false, "show the cartridge's header", false},
    {"dump-rom", "[FILE]", false, "dump the ROM (FILE: the title's .gb)", false},
    {"dump-save", "[FILE]", false, "dump the save RAM (FILE: the title's .sav)", false},
    {"write-save", "FILE", true, "write FILE into the save RAM, after a backup of it", false},
    {"erase-save", nullptr, false, "fill the save RAM with 0xFF, after a backup of it", false},
    {"photos", PHOTOS_SYNOPSIS, false, "turn a Game Boy Camera save into PNG files (no reader)",
     true},
    {"verify", "[FILE|DIR]...", false,
     "check images against the lists and their own headers (no reader)", false},
};

// The command on image files alone, which takes any number of them.
constexpr const char *VERIFY = "verify";

// The match is exact and case-sensitive; an unknown word gives nullptr.
const Command *find_command(const std::string &word) {
  for (const Command &command : commands_table) {
    if (word == command.name) return &command;
  }
  return nullptr;
}

// An argument that is not an option: the command word, then its FILE.
std::string take_operand(CommandLine &o, const std::string &argument) {
  // Only the first operand can be a command word. After dump-rom, the word info is taken as the
  // FILE.
  const Command *named = o.command ? nullptr : find_command(argument);
  // A command with its own command line is not accepted here, as it has to be the very first
  // argument: "--list photos" ends in the unexpected argument error.
  if (named != nullptr && !named->own_command_line) {
    o.command = argument;
    return "";
  }
  if (o.command == VERIFY) {
    o.command_arguments.push_back(argument);
    return "";
  }
  // One FILE at most, and only for a command whose row has one: "info x" and a second name after
  // dump-save are both refused. An empty argument is refused too, so it can not pass as a file
  // name.
  if (o.command && find_command(*o.command)->file != nullptr && !o.file && !argument.empty()) {
    o.file = argument;
    return "";
  }
  return "unexpected argument \"" + argument + "\"";
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string> &arguments) {
  ParsedCommandLine parsed;
  // A command with a command line of its own comes first and takes the rest.
  const Command *first = arguments.empty() ? nullptr : find_command(arguments[0]);
  // The remaining words are handed on unread, even those that look like options. "photos --help"
  // gives the command photos with "--help" in command_arguments and no error.
  if (first != nullptr && first->own_command_line) {
    parsed.options.command = arguments[0];
    parsed.options.command_arguments.assign(arguments.begin() + 1, arguments.end());
    return parsed;
  }
  ArgumentRules rules;
  // The lambda holds a reference to the local result, so the rules must not outlive this call.
  rules.operand = [&parsed](const std::string &argument) {
    return take_operand(parsed.options, argument);
  };
  rules.missing_value_named = true;
  parsed.error = parse_options(options_table, rules, arguments, parsed.options);
  const CommandLine &o = parsed.options;
  if (!parsed.error.empty()) return parsed;
  // The checks form one chain, so only the first broken rule is reported.
  if (o.progress && *o.progress != "marks" && *o.progress != "bar" && *o.progress != "none") {
    parsed.error = "--progress takes marks, bar or none, not \"" + *o.progress + "\"";
  } else if (o.command && find_command(*o.command)->file_required && !o.file) {
    parsed.error = *o.command + " needs a FILE";
  } else if (o.json && !o.command) {
    parsed.error = "--json needs a command";
  } else if ((o.rename || o.missing_set) && o.command != VERIFY) {
    // When both options are given without verify, --rename is the one named.
    parsed.error = std::string(o.rename ? "--rename" : "--missing") + " goes only with verify";
  } else if (o.rename && o.missing_set) {
    // run_verify_command returns from the --missing path before it would rename, so the pair is
    // refused rather than one being dropped silently.
    parsed.error = "--rename and --missing go with verify one at a time";
  }
  return parsed;
}

// The synopsis is written by hand, not built from the tables, so a new option or command has to be
// added here as well.
std::string usage_line(const std::string &error) {
  return "ravelquist: " + error +
         "; usage: ravelquist [--port PORT] [--list] [--dat FILE]... [--verify] [--no-pause] "
         "[--help] [--version] [--backup] [--progress MODE] [--passes N] [-C DIR] [--yes] "
         "[--no-verify] [--no-backup] [--json] [--report] [--rename] [--missing SET] "
         "[info | dump-rom [FILE] | dump-save [FILE] | write-save FILE | erase-save | "
         "verify [FILE|DIR]...]";
}

std::string help_text() {
  std::string text =
      "usage: ravelquist [options] [COMMAND [FILE]]\n"
      "Shows the cartridge in the reader, dumps its ROM and save RAM, and writes a save back.\n"
      "Without a COMMAND it offers a menu.\n\n";
  // The same width of 20 is passed for the options and the commands, so change both together to
  // keep the two lists alike.
  text += options_help(options_table, 20);
  text += "\nCommands, each run once without the menu:\n";
  for (const Command &command : commands_table) {
    std::string names = command.name;
    if (command.file != nullptr) names += std::string(" ") + command.file;
    text += help_line(names, command.help, 20);
  }
  text +=
      "\nWithout --port, config.ini in the working folder holds the port index: the COM\n"
      "number minus one (2 for COM3). Without config.ini the port is COM1. --list shows\n"
      "the serial ports there are.\n";
  return text;
}

// No command means the menu, which needs the reader. verify is excluded by name because its row
// lacks the flag that excludes photos. The command must come from parse_command_line, since a word
// outside the table would make the lookup null.
bool needs_reader(const CommandLine &options) {
  return !options.command ||
         (!find_command(*options.command)->own_command_line && options.command != VERIFY);
}
