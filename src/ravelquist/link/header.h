#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/job_end.h"

// Longest header reply kept; the rest of a longer reply is dropped.
constexpr size_t HEADER_TEXT_LIMIT = 63;
// Longest game_title kept from a reply's first line.
constexpr size_t GAME_TITLE_LIMIT = 30;

// The codes of the reply last shown; a code is empty when its line was missing.
struct HeaderCodes {
  bool received = false;  // the reply had at least a title line
  std::optional<int> cartridge_type;
  std::optional<int> rom_code;
  std::optional<int> ram_code;
};

// Waits 2 s, sends "HEADER\n" and collects the reply into `header_text` over
// ten polls 100 ms apart. A silent reader gives an empty text. Stops at once
// when the port is found gone.
JobEnd request_header(int port, std::string &header_text);

// The reply's lines, split at every CR and LF; empty lines are dropped.
std::vector<std::string> header_lines(const std::string &header_text);

// Prints up to four labelled lines of the reply; replaces game_title when the
// reply has a first line.
HeaderCodes show_header(const std::string &header_text, std::string &game_title);
