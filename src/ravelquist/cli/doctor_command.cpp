/*
 * Runs the doctor command from the port listing to the exit status. The ports are listed once,
 * before start_up, and that one listing serves the console, the port's facts and the JSON object.
 * If start_up ends the run, checks are made from what is known without an open port; otherwise
 * examine_reader questions the reader and the port is closed afterwards. Both ways fill the same
 * outcome, verdict and status, from which the object is built last.
 */
#include "ravelquist/cli/doctor_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/serial_access.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/jobs/doctor.h"
#include "ravelquist/jobs/exit_statuses.h"
#include "ravelquist/cli/port_list.h"
#include "ravelquist/cli/startup.h"
#include "rs232/rs232.h"

namespace {

using json = nlohmann::ordered_json;

// What the listing and the system say of the port `line` opens.
DoctorPort doctor_port(const ReaderLine &line, const std::vector<RS232_PortDetails> &present) {
  DoctorPort port;
  port.device = RS232_DevicePath(line.port);
  for (const RS232_PortDetails &listed : present) {
    // The chosen port may be listed under its device path or under the name the line carries, so
    // either one matches. Any other port is noted only when reader_chip knows it, and a chosen
    // port missing from the listing leaves port.chip as it was.
    const bool chosen = listed.name == port.device || listed.name == line.name;
    if (chosen) {
      port.chip = reader_chip(listed);
    } else if (reader_chip(listed) != nullptr) {
      port.other_readers.push_back(listed.name);
    }
  }
  port.access = serial_access_facts(port.device);
  return port;
}

json doctor_json(const ReaderLine &line, int status, const std::vector<std::string> &ports,
                 const DoctorOutcome &outcome, const std::optional<std::string> &verdict,
                 const std::vector<std::string> &findings) {
  // Made an array explicitly, so that a run without replies gives [] and not null. The checks
  // below are treated the same way.
  json replies = json::array();
  for (const DoctorReply &reply : outcome.replies) {
    replies.push_back({{"lines", reply.header.lines},
                       {"is_header", reply.header.codes.received},
                       {"first_bytes_ms", reply.first_bytes_ms ? json(*reply.first_bytes_ms)
                                                               : json(nullptr)}});
  }
  json checks = json::array();
  for (const DoctorCheck &check : outcome.checks) {
    checks.push_back({{"result", check_result_name(check.result)}, {"text", check.text}});
  }
  // The keys are the same for every outcome: a value that was not reached, such as the verdict of
  // an interrupted run, is written as null, so a script can rely on the key. ordered_json keeps
  // them in the order given here.
  return {{"command", "doctor"},
          {"port", line.name},
          {"exit_status", status},
          {"usable", outcome.usable()},
          {"verdict", verdict ? json(*verdict) : json(nullptr)},
          {"ports", ports},
          {"replies", replies},
          {"line_errors", outcome.line_errors ? json(*outcome.line_errors) : json(nullptr)},
          {"checks", checks},
          {"findings", findings}};
}

}  // namespace

int run_doctor_command(const ParsedCommandLine &command) {
  std::FILE *json_output = nullptr;
  // This has to come before anything is printed, since output goes to standard error only from
  // this call on.
  if (command.options.json && (json_output = output_kept_for("the JSON object")) == nullptr) {
    return STATUS_REFUSED;
  }
  ConsoleEvents console;
  JsonEvents events(console);
  ReaderLine line;
  Checks checks;
  const std::vector<RS232_PortDetails> present = RS232_ListPortDetails();
  const std::vector<std::string> ports = port_lines(present);
  DoctorPort port;
  bool opening = false;
  // Handed to start_up to run before it opens the port. It gathers the port's facts and sets
  // `opening`, which later tells a failed open from a run that ended earlier; returning nothing
  // lets start_up go on.
  const auto before_opening = [&]() -> std::optional<int> {
    opening = true;
    port = doctor_port(line, present);
    return std::nullopt;
  };
  DoctorOutcome outcome;
  std::optional<std::string> verdict;  // none when the run ended before it
  int status;
  // A status from start_up means that the run is over and no port is left to examine or close;
  // none means that the port is open.
  if (const std::optional<int> ended = start_up(command, checks, line, events, before_opening)) {
    status = *ended;
    // start_up has said why and listed the ports: the open failed, or no
    // port looked like a reader for auto, which a daemon may be behind.
    const bool no_reader_found = !opening && status == 1;
    // An end before the opening with a status other than 1 gets neither checks nor verdict, and
    // the object then shows an empty list and null.
    if (opening) {
      outcome.checks = port_checks(port, false, RS232_LastOpenFailure(line.port));
    } else if (no_reader_found) {
      outcome.checks = system_checks(DoctorPort{"", nullptr, {}, serial_access_facts("")}, false);
    }
    if (opening || no_reader_found) {
      for (const DoctorCheck &check : outcome.checks) {
        events.say(LineKind::before_job, check_line(check));
      }
      verdict = opening ? verdict_line(outcome, line) : no_reader_port_verdict_line();
      events.say(LineKind::before_job, *verdict);
    }
  } else {
    for (const std::string &listed : ports) {
      // With no port present, the lines from port_lines go out without the "Port: " label.
      events.say(LineKind::before_job, present.empty() ? listed : "Port: " + listed);
    }
    outcome = examine_reader(line, events, port);
    if (outcome.end != JobEnd::done) {
      // A run cut short has no verdict: end_of_job says how it ended and gives the status, while
      // the replies and checks gathered so far still reach the object.
      status = end_of_job(outcome.end, line, events);
    } else {
      verdict = verdict_line(outcome, line);
      events.say(LineKind::before_job, *verdict);
      status = outcome.usable() ? 0 : 1;
    }
    RS232_CloseComport(line.port);
  }
  std::fflush(stdout);
  if (json_output != nullptr) {
    const json object = doctor_json(line, status, ports, outcome, verdict, events.findings());
    // The arguments keep the object on one line and leave non-ASCII text unescaped. With
    // `replace`, bytes that are not valid UTF-8 become the replacement character; the default
    // handler would throw, and a reply from the reader can hold any bytes.
    std::fprintf(json_output, "%s\n",
                 object.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    std::fclose(json_output);
  }
  return status;
}
