#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/job_end.h"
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
JobEnd request_header(ReaderLine &line, CollectedReply &reply);
// The line that says so when an interrupt stopped request_header.
std::string header_interrupted_line();

// Whether the reply holds anything but line ends: when not, the reader did
// not answer.
bool reply_has_lines(const std::string &header_text);

// Prints up to four labelled lines of the reply, the reader's text with its
// control characters replaced; replaces game_title when the reply's first
// line is printable text.
HeaderCodes show_header(const CollectedReply &reply, std::string &game_title);

// A job on the cartridge needs to know which one is in the reader: the line
// that refuses it when no header came in this cycle, or what came was none.
// Empty when a header came.
std::optional<std::string> missing_header_line(const HeaderCodes &header);
