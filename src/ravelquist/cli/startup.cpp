#include "ravelquist/cli/startup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "host/host_clock.h"

#include "ravelquist/cli/config.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/known_good/list_loader.h"
#include "ravelquist/cli/port_choice.h"
#include "ravelquist/cli/port_list.h"
#include "ravelquist/cli/progress_bar.h"
#include "ravelquist/cli/settings.h"
#include "ravelquist/text/shown_text.h"
#include "ravelquist/version.h"
#include "rs232/rs232.h"

namespace {

constexpr int STATUS_USAGE = 2;

int refuse(const std::string &error) {
  std::fprintf(stderr, "%s\n", usage_line(error).c_str());
  return STATUS_USAGE;
}

// The menu shows the marks unless told otherwise; a command draws the bar on
// standard error when a person watches it there.
void choose_progress(const CommandLine &options) {
  ProgressStyle style = ProgressStyle::marks;
  if (options.command) {
    style = is_terminal(ConsoleStream::error) ? ProgressStyle::bar : ProgressStyle::none;
  }
  if (options.progress == "marks") style = ProgressStyle::marks;
  if (options.progress == "bar") style = ProgressStyle::bar;
  if (options.progress == "none") style = ProgressStyle::none;
  set_progress_style(style, options.command ? stderr : stdout);
}

}  // namespace

std::optional<int> enter_working_folder(const CommandLine &options) {
  if (!options.directory) return std::nullopt;
  const FileResult entered = enter_folder(*options.directory);
  if (entered.ok()) return std::nullopt;
  std::fprintf(stderr, "ravelquist: can not work in %s: %s\n", options.directory->c_str(),
               entered.reason.c_str());
  return STATUS_USAGE;
}

std::optional<int> start_up(const ParsedCommandLine &command, Checks &checks, ReaderLine &line,
                            JobEvents &events,
                            const std::function<std::optional<int>()> &before_opening) {
  const CommandLine &options = command.options;
  if (!command.error.empty()) return refuse(command.error);
  if (const std::optional<int> status = enter_working_folder(options)) return status;
  std::optional<PortName> chosen;
  if (options.port) {
    std::string error;
    chosen = parse_port_name(*options.port, error);
    if (!chosen) return refuse(error);
  }
  if (options.help) {
    std::printf("%s", help_text().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("Ravelquist " RAVELQUIST_VERSION "\n");
    return 0;
  }
  if (options.list) {
    print_port_list();
    return 0;
  }

  // From the banner on, every step and wait of the run looks at interrupts.
  defer_interrupts();
  std::printf("Ravelquist v" RAVELQUIST_VERSION " by Thornbeckwork\n");
  std::printf("################################\n\n");
  checks.known_good = load_known_good_lists(find_list_files(options.dat_files), print_line);
  // A list asked for by name must not leave the dumps unchecked unnoticed.
  const std::vector<std::string> unused = lists_not_loaded(options.dat_files, checks.known_good);
  for (const std::string &file : unused) {
    std::fprintf(stderr, "ravelquist: the list %s named with --dat can not be used, so no port "
                         "was opened.\n",
                 shown(file).c_str());
  }
  if (!unused.empty()) return STATUS_USAGE;
  checks.read_back_saves = options.verify;
  checks.backup_saves = options.backup;
  checks.report_images = options.report;
  // A save can not be dumped again once its battery is dead, and a command
  // has no menu output to keep as it was: there it is read twice.
  checks.rom_passes = options.passes.value_or(1);
  checks.save_passes = options.passes.value_or(options.command ? 2 : 1);
  choose_progress(options);
  if (chosen) {
    if (const std::optional<int> status = resolve_auto_port(*chosen, events)) {
      line.name = port_label(*chosen);
      return status;
    }
    choose_port(*chosen);
  } else {
    read_config();
    chosen = PortName{cport_nr + 1, ""};
  }
  // The one line every job of the run is handed, made once from the choice.
  line = ReaderLine{cport_nr, port_label(*chosen)};
  if (before_opening) {
    if (const std::optional<int> status = before_opening()) return status;
  }
  std::printf("%s", opening_line(*chosen).c_str());
  if (const char *failed_step = RS232_OpenComportQuietly(line.port, bdrate)) {
    const auto say = [&](const std::string &text) { events.say(LineKind::before_job, text); };
    say(failed_step);
    say("Can not open comport");
    // Whether the port is missing, busy or not the user's to open.
    const RS232_OpenFailure failure = RS232_LastOpenFailure(line.port);
    if (failure.fault != RS232_OpenFault::none) say(failure.device + ": " + failure.reason);
    // A port that is there but would not open is no reason to say there are none.
    const bool port_is_there =
        failure.fault != RS232_OpenFault::none && failure.fault != RS232_OpenFault::missing;
    const char *none_found = port_is_there ? "No other serial ports found" : "No serial ports found";
    for (const std::string &port : port_lines(RS232_ListPortDetails(), none_found)) say(port);
    say(RS232_COM_NAMES ? "Choose the reader's port with its index in config.ini (the COM number "
                          "minus one), or with --port."
                        : "Choose the reader's device with --port, for example --port "
                          "/dev/ttyUSB0.");
    return 1;
  }
  return std::nullopt;
}
