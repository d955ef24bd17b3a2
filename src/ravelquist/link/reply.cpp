/*
 * Takes the reader's bytes in and judges them. collect_header_reply is called block by block to
 * build one bounded text, which read_header_reply then splits into lines and tests as a header.
 * The two upload functions scan the words they are given for the end word, whole or just begun.
 */
#include "ravelquist/link/reply.h"

#include <algorithm>

#include "ravelquist/link/protocol.h"

namespace {

// Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 0x7E).
bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_printable_text(std::string_view line) {
  return std::all_of(line.begin(), line.end(), is_printable);
}

// Digits, and nothing but blanks around them.
bool is_decimal_number(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && is_blank(line[first])) ++first;
  size_t last = line.size();
  while (last > first && is_blank(line[last - 1])) --last;
  return last > first && std::all_of(line.begin() + first, line.begin() + last, is_digit);
}

}  // namespace

void collect_header_reply(CollectedReply &reply, const ReceivedBlock &block) {
  for (char c : bytes_of(block)) {
    // Skipped ahead of the limit test, so padding after 63 kept bytes does not mark the reply as
    // cut.
    if (c == '\0') continue;
    if (reply.text.size() >= protocol::HEADER_TEXT_LIMIT) {
      reply.cut = true;
      return;
    }
    reply.text += c;
  }
}

HeaderReply read_header_reply(std::string_view reply) {
  HeaderReply result;
  std::string line;
  // Runs one step past the last byte, so a final line without a line end is kept too.
  for (size_t at = 0; at <= reply.size(); ++at) {
    const bool line_ends = at == reply.size() || reply[at] == '\r' || reply[at] == '\n';
    if (!line_ends) {
      if (reply[at] != '\0') line += reply[at];
      continue;
    }
    if (!line.empty()) result.lines.push_back(std::move(line));
    line.clear();
  }
  const std::vector<std::string> &lines = result.lines;
  result.printable_title = !lines.empty() && is_printable_text(lines[0]);
  result.is_header = result.printable_title && lines.size() >= 4 &&
                     is_decimal_number(lines[1]) && is_decimal_number(lines[2]) &&
                     is_decimal_number(lines[3]);
  return result;
}

bool holds_upload_end(std::string_view words) {
  return words.find(protocol::UPLOAD_END) != std::string_view::npos;
}

bool ends_in_start_of_upload_end(std::string_view words) {
  const std::string_view end = protocol::UPLOAD_END;
  // Tries "EN", then "E"; words that end in a complete "END" give false.
  for (size_t length = end.size() - 1; length > 0; --length) {
    if (words.size() >= length && words.substr(words.size() - length) == end.substr(0, length)) {
      return true;
    }
  }
  return false;
}
