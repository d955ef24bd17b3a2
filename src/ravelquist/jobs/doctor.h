#pragma once
// `doctor`, for a reader that does not answer: asks for the header three
// times with the usual pauses, compares the replies, times the first one,
// counts the line's errors, and weighs what the system says of the port.
// Each check gives one line, what was found and what to do, told to the
// sink and kept in the outcome. Prints nothing.
#include <optional>
#include <string>
#include <vector>

#include "host/serial_access.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"
#include "rs232/rs232.h"

constexpr int DOCTOR_QUERIES = 3;

enum class CheckResult {
  ok,
  warning,  // the reader may work, but this may get in its way
  problem,  // the reader can not be used until this is put right
};

struct DoctorCheck {
  CheckResult result;
  std::string text;  // what was found and what to do, without its result
};

// The line a check is shown as: "OK: ...", "Warning: ..." or "Problem: ...".
std::string check_line(const DoctorCheck &check);
const char *check_result_name(CheckResult result);  // "ok", "warning", "problem"

// What the face knows of the chosen port before it is used.
struct DoctorPort {
  std::string device;                   // what opening it opens: a path, or \\.\COMn
  const char *chip = nullptr;           // the reader chip its USB ids name, if any
  std::vector<std::string> other_readers;  // ports besides it that look like a reader
  std::optional<SerialAccessFacts> access;  // where the system keeps such facts
};

struct DoctorReply {
  CartridgeHeader header;
  std::optional<long long> first_bytes_ms;  // after the command
};

struct DoctorOutcome {
  JobEnd end = JobEnd::done;
  std::vector<DoctorReply> replies;
  std::optional<long> line_errors;  // counted after the queries
  std::vector<DoctorCheck> checks;
  // Whether the reader can be used: every query asked, no check a problem.
  bool usable() const;
};

// What the system says of the port: its group (`denied`: the user was
// refused it), and the daemons that take ports. For a port not yet known
// (`port.device` empty: no port looked like a reader), the daemons alone.
std::vector<DoctorCheck> system_checks(const DoctorPort &port, bool denied);

// The checks of the port alone, before it is used: the chip it looks like,
// and the system's checks (`opened`: whether it opened, else `failure` says
// why not).
std::vector<DoctorCheck> port_checks(const DoctorPort &port, bool opened,
                                     const RS232_OpenFailure &failure = {});

// With the port open on `line`: the header queries and the line's checks,
// after the port's own. The first reply's labelled lines go to `events` as
// the header's, every check as a line of its own.
DoctorOutcome examine_reader(ReaderLine &line, JobEvents &events, const DoctorPort &port);

// The last line: whether the reader on `line` can be used.
std::string verdict_line(const DoctorOutcome &outcome, const ReaderLine &line);
// The last line when no port looked like a reader for auto.
std::string no_reader_port_verdict_line();
