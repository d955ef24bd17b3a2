#pragma once
#include <optional>
#include <string>
#include <vector>

// What the command line asks for.
struct CommandLine {
  std::optional<std::string> port;  // COMn or a device path; config.ini is not read then
  bool list = false;
  bool help = false;
  bool version = false;
  bool no_pause = false;
  std::vector<std::string> dat_files;  // known-good lists beside the working folder's *.dat
  bool verify = false;                 // read written saves back
};

struct ParsedCommandLine {
  CommandLine options;
  std::string error;  // why the command line is refused; empty when it is fine
};

// The arguments after the program's name, in the usual forms: --name,
// --name VALUE, --name=VALUE, -s, -s VALUE and -sVALUE.
ParsedCommandLine parse_command_line(const std::vector<std::string> &arguments);

// The one line printed on the error stream for a refused command line.
std::string usage_line(const std::string &error);

// The text of --help.
std::string help_text();
