#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/link/reply.h"

// What the reply last shown told of the cartridge. A reply that is not a
// header (junk, ROM bytes, a garbled or missing code, one cut at the
// reply's limit) is shown all the same, but counts as none: nothing is
// measured against it.
struct HeaderCodes {
  bool received = false;      // the reply was a header
  bool not_a_header = false;  // the reader answered, but not with a header
  std::optional<int> cartridge_type;  // empty when not received
  std::optional<int> rom_code;
  std::optional<int> ram_code;
};

// Waits 2 s, sends "HEADER\n" and collects the reply into `reply` over ten
// polls 100 ms apart, its NULs dropped. A silent reader gives an empty
// text. Stops at once when the port is found gone, and within 100 ms when an
// interrupt comes (nothing is sent after it).
JobEnd request_header(ReaderLine &line, JobEvents &events, CollectedReply &reply);
// The line that says so when an interrupt stopped request_header.
std::string header_interrupted_line();

// The line in place of the header when the reader on `line` did not answer.
std::string no_answer_line(const ReaderLine &line);

// One reply to the header query, read once where it came in: what the
// display, the file names, the jobs, the JSON and the report go by.
struct CartridgeHeader {
  HeaderCodes codes;
  // Up to four labelled lines of the reply, the reader's text with its
  // control characters replaced: "Game title... TETRIS", "MBC type... ".
  std::vector<std::string> shown;
  // The first line's bytes, cut to the title's limit, when they are
  // printable text: what images are named after.
  std::optional<std::string> title;
  std::vector<std::string> lines;  // all of the reply's, as they came, NULs dropped
  // The reply held anything but line ends: the reader answered.
  bool answered() const { return codes.received || codes.not_a_header; }
};

CartridgeHeader read_cartridge_header(const CollectedReply &reply);

// A job on the cartridge needs to know which one is in the reader: the line
// that refuses it when no header came in this cycle, or what came was none.
// Empty when a header came.
std::optional<std::string> missing_header_line(const HeaderCodes &header);
