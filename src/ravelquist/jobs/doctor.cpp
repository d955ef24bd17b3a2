/*
 * Examines a reader and its port and words each finding as a check of weight ok, warning or
 * problem. examine_reader takes an open line: it reports on the port and the system first, then
 * sends the header queries, and compares the replies, their timing and the line errors at the end.
 * port_checks also serves a port that could not be opened, with the failure put first. The outcome
 * gathers all of this, and a single problem among its checks makes the reader unusable.
 */
#include "ravelquist/jobs/doctor.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "ravelquist/link/protocol.h"

namespace {

// The reply window: the first poll comes at once, the last nine pauses later.
constexpr long long REPLY_WINDOW_MS = (protocol::HEADER_POLLS - 1) * protocol::HEADER_POLL_MS;
// A reader that begins its reply later than this leaves little of the window.
constexpr long long SLOW_REPLY_MS = REPLY_WINDOW_MS / 2;

bool is_ch340(const char *chip) {
  return chip != nullptr && (std::strcmp(chip, "CH340") == 0 || std::strcmp(chip, "CH341") == 0);
}

// A CDC-ACM board's port, as Linux names it.
bool is_acm_port(const std::string &device) {
  // rfind with position 0 matches only at the start of the name: "/dev/ttyACM0" is one,
  // "/dev/ttyUSB0" is not.
  return std::filesystem::path(device).filename().string().rfind("ttyACM", 0) == 0;
}

// An unknown chip is at most a warning, and only when another port looks more like a reader's: a
// reader may sit behind any chip, so this must not make the port unusable.
DoctorCheck chip_check(const DoctorPort &port) {
  if (port.chip != nullptr) {
    return {CheckResult::ok,
            port.device + " is a " + port.chip + " adapter's, a usual cartridge reader chip."};
  }
  if (!port.other_readers.empty()) {
    return {CheckResult::warning, port.device + " does not look like a reader's port, but " +
                                      port.other_readers.front() +
                                      " does: try --port with it, or --port auto."};
  }
  return {CheckResult::ok, port.device +
                               " tells no reader chip (CH340, FTDI, CP210x or Arduino); a reader "
                               "behind another chip works all the same."};
}

DoctorCheck group_check(const SerialAccessFacts &facts, const std::string &device, bool denied) {
  const std::string in_group = device + " belongs to group " + facts.group;
  if (facts.group_held) return {CheckResult::ok, in_group + ", which you are in."};
  if (facts.root) return {CheckResult::ok, in_group + "; as root you may open it all the same."};
  // The same lack of membership is a problem when opening was refused, and no more than a warning
  // when it was not.
  const CheckResult weight = denied ? CheckResult::problem : CheckResult::warning;
  // Linux gives a login its groups when it starts, so a user just added to the group is listed
  // there but does not hold it yet. Running usermod again would not help, hence the separate
  // advice.
  if (facts.group_lists_user) {
    return {weight, in_group +
                        ", which you were given, but this login does not have it yet: log out "
                        "and back in."};
  }
  // The port may be open to the user by other means than the group, such as an access rule for the
  // device, so there is nothing to put right.
  if (!denied) return {CheckResult::ok, in_group + ", which you are not in, but you may open it."};
  return {weight, in_group + ", which you are not in: run sudo usermod -aG " + facts.group +
                      " $USER, then log out and back in."};
}

DoctorCheck braille_check(const SerialAccessFacts &facts, const DoctorPort &port) {
  if (!facts.braille_daemon) return {CheckResult::ok, "No braille display daemon (brltty) runs."};
  // The chip rules brltty out only while the device is there. When it is not, brltty may be the
  // very reason, so the warning is given.
  if (!is_ch340(port.chip) && facts.device_found) {
    return {CheckResult::ok,
            "brltty (a braille display daemon) runs, but " + port.device + " is no CH340's."};
  }
  return {CheckResult::warning,
          "brltty (a braille display daemon) runs, and it takes CH340 adapters, which many "
          "readers are built on, so that their port vanishes: unless you use a braille display, "
          "remove it (sudo apt remove brltty) and plug the reader in again."};
}

DoctorCheck modem_manager_check(const SerialAccessFacts &facts, const std::string &device) {
  if (!facts.modem_manager) return {CheckResult::ok, "ModemManager does not run."};
  // With no port to name, the next reader plugged in may still be an ACM one, so the warning is
  // given in general terms.
  if (device.empty()) {
    return {CheckResult::warning,
            "ModemManager runs, and it probes a new ACM port with AT commands for some seconds: "
            "wait half a minute after plugging the reader in, or stop it (sudo systemctl stop "
            "ModemManager)."};
  }
  if (!is_acm_port(device)) {
    return {CheckResult::ok, "ModemManager runs, but " + device + " is no ACM port."};
  }
  return {CheckResult::warning,
          "ModemManager runs, and it probes a new ACM port such as " + device +
              " with AT commands for some seconds: wait half a minute after plugging the reader "
              "in, or stop it (sudo systemctl stop ModemManager)."};
}

DoctorCheck open_failure_check(const DoctorPort &port, const RS232_OpenFailure &failure) {
  // The device that the failed opening names goes before the one that was asked for.
  const std::string device = failure.device.empty() ? port.device : failure.device;
  switch (failure.fault) {
    case RS232_OpenFault::missing:
      return {CheckResult::problem, device + " is not there (" + failure.reason +
                                        "): plug the reader in, or choose its port from the "
                                        "list above."};
    case RS232_OpenFault::busy:
      return {CheckResult::problem, device + " is held by another program (" + failure.reason +
                                        "): close it (another Ravelquist, a serial terminal, "
                                        "the Arduino IDE) and try again."};
    case RS232_OpenFault::denied:
      // Gives no remedy of its own: group_check, which port_checks runs with `denied` set, tells
      // how to get access.
      return {CheckResult::problem,
              device + " may not be opened by you (" + failure.reason + ")."};
    default:
      break;
  }
  return {CheckResult::problem, device + " could not be opened" +
                                    (failure.reason.empty() ? "" : " (" + failure.reason + ")") +
                                    ": choose the reader's port from the list above."};
}

// What the three replies say together.
DoctorCheck replies_check(const std::vector<DoctorReply> &replies, const ReaderLine &line) {
  const auto answered = std::count_if(replies.begin(), replies.end(), [](const DoctorReply &r) {
    return r.header.answered();
  });
  const std::string queries = std::to_string(replies.size());
  // An empty list ends here as well, so front() below has a reply to give.
  if (answered == 0) return {CheckResult::problem, no_answer_line(line)};
  // Some answers but not all, say 2 of 3, point to the connection rather than the cartridge, so
  // this is told before the contents are compared.
  if (static_cast<size_t>(answered) < replies.size()) {
    return {CheckResult::problem,
            "The reader answered " + std::to_string(answered) + " of the " + queries +
                " header queries: it drops out; check the cable and plug the reader into the "
                "computer itself rather than a hub."};
  }
  const std::vector<std::string> &first = replies.front().header.lines;
  // Comparing each reply with the first is enough: if all equal it, they equal each other.
  const bool agree = std::all_of(replies.begin(), replies.end(), [&](const DoctorReply &r) {
    return r.header.lines == first;
  });
  if (!agree) {
    return {CheckResult::problem,
            "The " + queries +
                " header replies differ: the cartridge is loose or its contacts are dirty. Clean "
                "them, seat the cartridge firmly and run doctor again."};
  }
  // The lines agree by now, so the first reply speaks for all. Replies that are alike but no
  // header speak against loose contacts, which would hardly give the same wrong bytes each time.
  if (!replies.front().header.codes.received) {
    return {CheckResult::problem,
            "The reader answered each header query alike, but not with a cartridge header: "
            "reseat the cartridge; if that does not help, the port may be another device's."};
  }
  return {CheckResult::ok, "The " + queries + " header replies agree."};
}

std::optional<DoctorCheck> timing_check(const DoctorReply &first) {
  // No time was taken, so there is nothing to judge, and no check is shown.
  if (!first.first_bytes_ms) return std::nullopt;
  const std::string took = std::to_string(*first.first_bytes_ms) + " ms";
  // Exactly half the window still counts as in time. The times are told as "by" because the
  // replies are polled for: the bytes may have come up to one pause earlier.
  if (*first.first_bytes_ms > SLOW_REPLY_MS) {
    return DoctorCheck{CheckResult::warning,
                       "The first reply came only by " + took + " after the query, late in the " +
                           std::to_string(REPLY_WINDOW_MS) +
                           " ms it is waited for: a slower start would be missed."};
  }
  return DoctorCheck{CheckResult::ok, "The first reply came by " + took +
                                         " after the query (the polls are " +
                                         std::to_string(protocol::HEADER_POLL_MS) + " ms apart)."};
}

DoctorCheck line_errors_check(long errors, const ReaderLine &line) {
  if (errors == 0) {
    return {CheckResult::ok, "No line errors (overrun, framing, parity) on " + line.name + "."};
  }
  // Only a warning, so line errors alone do not make the reader unusable when its replies agree.
  return {CheckResult::warning,
          std::to_string(errors) + " line errors (overrun, framing or parity) on " + line.name +
              ": try another cable, a shorter one, or a port without a hub."};
}

}  // namespace

std::string check_line(const DoctorCheck &check) {
  switch (check.result) {
    case CheckResult::ok: return "OK: " + check.text;
    case CheckResult::warning: return "Warning: " + check.text;
    // Leaves the switch for the return below, so that any value without a case of its own reads as
    // a problem too.
    case CheckResult::problem: break;
  }
  return "Problem: " + check.text;
}

const char *check_result_name(CheckResult result) {
  switch (result) {
    case CheckResult::ok: return "ok";
    case CheckResult::warning: return "warning";
    case CheckResult::problem: break;
  }
  return "problem";
}

bool DoctorOutcome::usable() const {
  // All three are needed: a run that broke off may have no problem among its checks yet, and its
  // missing replies must not pass for good ones. Warnings do not count against the reader.
  return end == JobEnd::done && replies.size() == DOCTOR_QUERIES &&
         std::none_of(checks.begin(), checks.end(), [](const DoctorCheck &check) {
           return check.result == CheckResult::problem;
         });
}

std::vector<DoctorCheck> system_checks(const DoctorPort &port, bool denied) {
  std::vector<DoctorCheck> checks;
  // Without these facts nothing is said of the system, rather than that all is well.
  if (!port.access) return checks;
  const SerialAccessFacts &facts = *port.access;
  // A device that is not there has no group to report, but the two daemons are checked all the
  // same, since they can explain its absence.
  if (facts.device_found) checks.push_back(group_check(facts, port.device, denied));
  checks.push_back(braille_check(facts, port));
  checks.push_back(modem_manager_check(facts, port.device));
  return checks;
}

// `failure` is read for its fault even when `opened` is true, so an opened port must come with a
// failure that does not say denied.
std::vector<DoctorCheck> port_checks(const DoctorPort &port, bool opened,
                                     const RS232_OpenFailure &failure) {
  std::vector<DoctorCheck> checks;
  if (!opened) checks.push_back(open_failure_check(port, failure));
  checks.push_back(chip_check(port));
  for (DoctorCheck &check : system_checks(port, failure.fault == RS232_OpenFault::denied)) {
    checks.push_back(std::move(check));
  }
  return checks;
}

DoctorOutcome examine_reader(ReaderLine &line, JobEvents &events, const DoctorPort &port) {
  DoctorOutcome outcome;
  // Each check goes through here, so that what the user sees and what the outcome keeps are the
  // same checks in the same order.
  const auto tell = [&](const DoctorCheck &check) {
    outcome.checks.push_back(check);
    events.say(LineKind::before_job, check_line(check));
  };
  for (const DoctorCheck &check : port_checks(port, true)) tell(check);
  for (int query = 0; query < DOCTOR_QUERIES; ++query) {
    CollectedReply reply;
    std::optional<long long> first_bytes_ms;
    outcome.end = request_header(line, events, reply, &first_bytes_ms);
    if (outcome.end == JobEnd::interrupted) {
      events.say(LineKind::interrupted, header_interrupted_line());
    }
    // A run that ends early returns what it has so far: the port checks and the replies up to
    // then, with neither a comparison nor a count of line errors.
    if (outcome.end != JobEnd::done) return outcome;
    outcome.replies.push_back({read_cartridge_header(reply), first_bytes_ms});
    // One reply is enough to show; the others matter only in whether they agree with it.
    if (query == 0) {
      for (const std::string &shown : outcome.replies.front().header.shown) {
        events.say(LineKind::header, shown);
      }
    }
  }
  tell(replies_check(outcome.replies, line));
  // The first query is the one timed, as it is the one a reader that is slow to start would miss.
  if (std::optional<DoctorCheck> timing = timing_check(outcome.replies.front())) tell(*timing);
  // Asked for once the queries are over, so that errors during them can show.
  outcome.line_errors = RS232_LineErrors(line.port);
  tell(line_errors_check(*outcome.line_errors, line));
  return outcome;
}

// "The problems above" counts on the checks having been shown already, as examine_reader does
// while it runs.
std::string verdict_line(const DoctorOutcome &outcome, const ReaderLine &line) {
  return outcome.usable() ? "The reader on " + line.name + " can be used."
                          : "The reader on " + line.name +
                                " can not be used yet: put right the problems above.";
}

std::string no_reader_port_verdict_line() {
  return "No reader was found: plug it in and run doctor again, or choose its port with --port.";
}
