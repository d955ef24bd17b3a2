/*
 * Turns the program's arguments into a CommandLine, and builds the help and usage texts from the
 * same two tables, so a new table entry shows up in both texts. parse_command_line lends
 * parse_options the option table and a set of callbacks; the table's setters store option values,
 * while take_operand stores the command word and what follows it. Once that has passed without an
 * error, the combinations that no single option can judge are checked. Errors travel as text, and
 * an empty string means that all is well.
 */
#include "ravelquist/cli/command_line.h"

#include <algorithm>

#include "ravelquist/cli/option_table.h"
#include "ravelquist/cli/photo_options.h"
#include "rs232/rs232.h"

namespace {

// Device paths are ports only where the table of COM ports is all there is.
constexpr bool device_paths = RS232_COM_LIMIT == RS232_PORT_COUNT;

using Option = OptionEntry<CommandLine>;

// The last member of an entry stores the value and returns an error text, empty when the value is
// accepted. A null value name marks an option without a value, and '\0' one without a short
// letter. The order here is the order in the usage line.
const Option options_table[] = {
    {"port", 'p', "PORT",
     device_paths ? "the reader's port: COMn, a device path or auto"
                  : "the reader's port: COM1 to COM255, or auto",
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
       // Each use adds to the list, where the setters of the other options with a value overwrite
       // what was stored before.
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
       // The whole text is compared, so "", "02" and "2x" are refused. What gets through is a
       // single digit, which makes the subtraction below exact: '3' - '0' is 3.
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

// The two flags in each entry are needs_reader and writes_cartridge, in that order. Other
// functions hand out pointers and references into this table, which stay valid because it is const
// and never grows.
const std::vector<CommandWord> commands_table = {
    {Command::info, "info", Operands::none, true, false, "show the cartridge's header"},
    {Command::dump_rom, "dump-rom", Operands::optional_file, true, false,
     "dump the ROM (FILE: the title's .gb)"},
    {Command::dump_save, "dump-save", Operands::optional_file, true, false,
     "dump the save RAM (FILE: the title's .sav)"},
    {Command::write_save, "write-save", Operands::file, true, true,
     "write FILE into the save RAM, after a backup of it"},
    {Command::erase_save, "erase-save", Operands::none, true, true,
     "fill the save RAM with 0xFF, after a backup of it"},
    {Command::photos, "photos", Operands::own_command_line, false, false,
     "turn a Game Boy Camera save into PNG files (no reader)"},
    {Command::verify, "verify", Operands::files, false, false,
     "check images against the lists and their own headers (no reader)"},
    {Command::doctor, "doctor", Operands::none, true, false,
     "check the port, the system and the reader, and say what to do"},
    {Command::shelf, "shelf", Operands::optional_folder, true, false,
     "back up one cartridge after another into DIR, the reader unplugged between"},
};

// The match is exact, with no abbreviations and no folding of case: "Info" finds nothing and gives
// null.
const CommandWord *find_command(const std::string &word) {
  for (const CommandWord &command : commands_table) {
    if (word == command.name) return &command;
  }
  return nullptr;
}

// The options that mean something before a command with a command line of
// its own: the working folder, and the pause it never makes anyway.
bool goes_with_own_command_line(const std::string &long_name) {
  return long_name == "directory" || long_name == "no-pause";
}

// An argument that is not an option: the command word, then what it takes.
std::string take_operand(CommandLine &o, const std::string &argument) {
  // The first operand has to be a command word; a file name in its place is refused. Later
  // operands are judged by what that command takes.
  if (!o.command) {
    const CommandWord *named = find_command(argument);
    if (named == nullptr) return "unexpected argument \"" + argument + "\"";
    o.command = named->command;
    return "";
  }
  const Operands operands = command_word(*o.command).operands;
  // These commands take any number of words, kept in the order typed: "verify a.gb saves" leaves
  // "a.gb" and "saves" in command_arguments and `file` unset.
  if (operands == Operands::own_command_line || operands == Operands::files) {
    o.command_arguments.push_back(argument);
    return "";
  }
  // The remaining kinds take at most one operand, and shelf's folder lands in `file` too. For
  // "dump-rom a.gb b.gb" the first name is stored and the second refused. An empty argument is
  // refused as well, so a `file` that is set is never empty.
  if (operands != Operands::none && !o.file && !argument.empty()) {
    o.file = argument;
    return "";
  }
  return "unexpected argument \"" + argument + "\"";
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string> &arguments) {
  ParsedCommandLine parsed;
  CommandLine &o = parsed.options;
  // Kept apart from the CommandLine, whose values do not tell in what order the options came, nor
  // give the names that the check for a command with its own command line needs.
  std::vector<std::string> given;  // the options' long names, in order
  ArgumentRules rules;
  rules.operand = [&o](const std::string &argument) { return take_operand(o, argument); };
  rules.double_dash_ends_options = true;
  // This has to be asked before the operand callback stores the command, since it answers false
  // once one is set. That also keeps a later operand from counting as a command: in "verify photos
  // --rename", "photos" is an operand of verify and --rename is still an option.
  rules.operand_ends_options = [&o](const std::string &argument) {
    const CommandWord *named = o.command ? nullptr : find_command(argument);
    return named != nullptr && named->operands == Operands::own_command_line;
  };
  rules.option_given = [&given](const char *long_name) { given.push_back(long_name); };
  rules.missing_value_named = true;
  parsed.error = parse_options(options_table, rules, arguments, o);
  // The checks below count on a complete parse. On an error the options hold only what was stored
  // before it.
  if (!parsed.error.empty()) return parsed;
  const CommandWord *command = o.command ? &command_word(*o.command) : nullptr;
  // Finds the first option, in the order typed, that does not go with such a command: "--directory
  // d --json photos" yields "json". It is computed for every command but used only for those with
  // their own command line.
  const auto alien = std::find_if_not(given.begin(), given.end(), goes_with_own_command_line);
  // The chain reports one error, the first that applies. This check stands at the top, so a stray
  // option before photos is reported as not going with photos, even if its value is wrong too.
  if (command != nullptr && command->operands == Operands::own_command_line &&
      alien != given.end()) {
    parsed.error = "--" + *alien + " does not go with " + command->name;
  } else if (o.progress && *o.progress != "marks" && *o.progress != "bar" &&
             *o.progress != "none") {
    parsed.error = "--progress takes marks, bar or none, not \"" + *o.progress + "\"";
  } else if (command != nullptr && command->operands == Operands::file && !o.file) {
    parsed.error = std::string(command->name) + " needs a FILE";
  } else if (o.json && !o.command) {
    parsed.error = "--json needs a command";
  } else if ((o.rename || o.missing_set) && o.command != Command::verify) {
    // An empty optional compares unequal to Command::verify, so both options are also refused when
    // no command is given. When both are there, the message names --rename.
    parsed.error = std::string(o.rename ? "--rename" : "--missing") + " goes only with verify";
  } else if (o.rename && o.missing_set) {
    // Reached only when the command is verify, as the branch before it has caught all other cases.
    parsed.error = "--rename and --missing go with verify one at a time";
  }
  return parsed;
}

const std::vector<CommandWord> &command_words() { return commands_table; }

// Each Command must have an entry in commands_table: the search result is dereferenced without a
// comparison with end(). Add the entry together with the enumerator.
const CommandWord &command_word(Command command) {
  return *std::find_if(commands_table.begin(), commands_table.end(),
                       [command](const CommandWord &word) { return word.command == command; });
}

// With no default label, a compiler can warn when a new kind of operand has no case here. The
// return after the switch covers a value outside the enumerators.
std::string command_synopsis(const CommandWord &word) {
  switch (word.operands) {
    case Operands::none:
      return "";
    case Operands::optional_file:
      return "[FILE]";
    case Operands::file:
      return "FILE";
    case Operands::own_command_line:
      return PHOTOS_SYNOPSIS;
    case Operands::files:
      return "[FILE|DIR]...";
    case Operands::optional_folder:
      return "[DIR]";
  }
  return "";
}

// A command word and what follows it, as help and usage show them.
std::string command_with_synopsis(const CommandWord &word) {
  const std::string synopsis = command_synopsis(word);
  return synopsis.empty() ? word.name : std::string(word.name) + " " + synopsis;
}

// Builds one line without a newline at its end, in the form "ravelquist: ERROR; usage: ravelquist
// [--port PORT] [--list] ... [info | dump-rom [FILE] | ...]". Only the long names of the options
// are shown.
std::string usage_line(const std::string &error) {
  std::string line = "ravelquist: " + error + "; usage: ravelquist";
  for (const Option &option : options_table) {
    line += std::string(" [--") + option.long_name;
    if (option.value_name != nullptr) line += std::string(" ") + option.value_name;
    line += "]";
  }
  // The first command opens the bracket and the later ones are set off by a bar; the return below
  // closes the bracket.
  const char *between = " [";
  for (const CommandWord &word : commands_table) {
    line += between + command_with_synopsis(word);
    between = " | ";
  }
  return line + "]";
}

// Options and commands are both laid out with the same 20; change it in both calls together.
std::string help_text() {
  std::string text =
      "usage: ravelquist [options] [COMMAND [FILE]]\n"
      "Shows the cartridge in the reader, dumps its ROM and save RAM, and writes a save back.\n"
      "Without a COMMAND it offers a menu.\n\n";
  text += options_help(options_table, 20);
  text += "\nCommands, each run once without the menu:\n";
  for (const CommandWord &word : commands_table) {
    text += help_line(command_with_synopsis(word), word.help, 20);
  }
  text +=
      "\nWithout --port, config.ini in the working folder holds the port index: the COM\n"
      "number minus one (2 for COM3). Without config.ini the port is COM1. --list shows\n"
      "the serial ports there are.\n";
  return text;
}

bool needs_reader(const CommandLine &options) {
  // The test for a missing command must come first, since command_word needs a command to look up.
  return !options.command || command_word(*options.command).needs_reader;
}
