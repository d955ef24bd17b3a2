#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "simulator/behaviour.h"
#include "simulator/demo_cartridge.h"

namespace sim {

// A cartridge put in after the reader is unplugged (on SIGUSR1).
struct NextCartridge {
  std::string rom;
  std::optional<std::string> sav;
};

struct ServeOptions {
  std::string rom;
  std::optional<std::string> sav;
  std::optional<std::string> link;
  std::optional<std::string> log;
  std::optional<std::string> title;
  bool camera = false;  // a Game Boy Camera in place of the ROM file
  Behaviour behaviour;
  std::vector<NextCartridge> next;  // in order, each back on the same link
};

struct DemoOptions {
  std::string out;
  DemoSettings settings;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HelpRequest {};

// Every option, one line each.
std::string help_text();

// Throws UsageError.
std::variant<ServeOptions, DemoOptions, HelpRequest> parse_command_line(int argc,
                                                                        const char *const *argv);

}  // namespace sim
