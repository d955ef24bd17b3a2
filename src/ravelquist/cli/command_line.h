#pragma once
#include <optional>
#include <string>
#include <vector>

// The command words, each run once without the menu.
enum class Command {
  info, dump_rom, dump_save, write_save, erase_save, photos, verify, doctor, shelf
};

// What follows a command word.
enum class Operands {
  none,
  optional_file,
  file,
  own_command_line,  // all the words after it, options or not, are its own
  files,             // any number of FILEs and DIRs
  optional_folder,   // one DIR, or none for the working folder
};

// What a command word is.
struct CommandWord {
  Command command;
  const char *name;  // as typed, and as the JSON object names it
  Operands operands;
  // False for a command on files alone: it opens no port and never waits for Enter.
  bool needs_reader;
  bool writes_cartridge;  // so it is confirmed first, or given --yes
  const char *help;
};

// Every command word, in the order help shows them.
const std::vector<CommandWord> &command_words();

const CommandWord &command_word(Command command);

// What follows the word in help and usage: "[FILE]", "FILE", photos' own
// options, "[FILE|DIR]...", "[DIR]" or nothing.
std::string command_synopsis(const CommandWord &word);

// What the command line asks for.
struct CommandLine {
  std::optional<std::string> port;  // COMn or a device path; config.ini is not read then
  bool list = false;
  bool help = false;
  bool version = false;
  bool no_pause = false;
  std::vector<std::string> dat_files;  // known-good lists beside the working folder's *.dat
  bool verify = false;                 // read written saves back
  bool backup = false;                 // the menu keeps the cartridge's save before a write

  // A one-shot command instead of the menu, and its file (shelf's DIR).
  std::optional<Command> command;
  std::optional<std::string> file;
  // The words after a command with a command line of its own (photos),
  // and verify's FILEs and DIRs.
  std::vector<std::string> command_arguments;
  bool rename = false;                     // verify gives verified images their list names
  std::optional<std::string> missing_set;  // verify lists the games of this set not held
  bool yes = false;        // the write is confirmed
  bool no_verify = false;  // a command's write is not read back
  bool no_backup = false;  // a command's write does not keep the save first
  bool json = false;       // one JSON object on standard output, the rest on standard error
  bool report = false;     // "<image>.txt" beside each image
  std::optional<std::string> directory;  // -C: the working folder
  std::optional<std::string> progress;   // "marks", "bar" or "none"
  std::optional<int> passes;             // reads of each dump, 1 to 3
};

struct ParsedCommandLine {
  CommandLine options;
  std::string error;  // why the command line is refused; empty when it is fine
};

// The arguments after the program's name, in the usual forms: --name,
// --name VALUE, --name=VALUE, -s, -s VALUE and -sVALUE; then, anywhere
// among them, a command word and the FILE it takes; after "--" only those.
// A command with a command line of its own (photos) takes all the words
// after it, and of the options before it only those that go with it.
ParsedCommandLine parse_command_line(const std::vector<std::string> &arguments);

// Whether what `options` asks for works with the reader: the menu and all
// commands but those on files alone, which open no port and never wait for
// Enter.
bool needs_reader(const CommandLine &options);

// The one line printed on the error stream for a refused command line.
std::string usage_line(const std::string &error);

// The text of --help.
std::string help_text();
