// Ravelquist: backs up a Game Boy cartridge through a serial cartridge reader.
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/one_shot.h"
#include "ravelquist/cli/command_line.h"
#include "ravelquist/cli/exit_pause.h"
#include "ravelquist/cli/menu.h"
#include "ravelquist/cli/startup.h"
#include "rs232/rs232.h"

// Both branches set `status`, which the last line relies on. A command line with an error goes to
// start_up even if it names a command, because run_command expects an empty error.
int main(int argc, char **argv) {
  host_start();
  const ParsedCommandLine command =
      parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  Checks checks;
  std::optional<int> status;
  if (command.error.empty() && command.options.command) {
    status = run_command(command);
  } else {
    ConsoleEvents console;
    ReaderLine line;
    status = start_up(command, checks, line, console);
    // No status means that start_up left the port open, so the menu runs and the port is closed
    // here; run_command closes its own.
    if (!status) {
      status = run_menu(checks, line, console);
      RS232_CloseComport(line.port);
    }
  }
  restore_interrupts();
  if (needs_reader(command.options) &&
      pauses_before_exit(host_console_facts(), command.options.no_pause)) {
    wait_for_enter();
  }
  return *status;
}
