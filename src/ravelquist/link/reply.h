#pragma once
// The one way in for what the reader says. Replies and streams are bytes and
// counts, never text that ends at a NUL: the reader's bytes may hold NULs
// (padding after a title, or ROM bytes), control characters and junk.
#include <string>
#include <string_view>
#include <vector>

#include "ravelquist/link/received_block.h"

// The reply to one header query as it was taken in: its bytes, NULs
// dropped, up to the reply's limit. `cut` when the reader sent more than
// that: the end of the reply is lost, so it is no header.
struct CollectedReply {
  std::string text;
  bool cut = false;
};

// Adds a block of the header reply to `reply`: NULs are padding and are
// dropped; past the reply's limit the rest is dropped too.
void collect_header_reply(CollectedReply &reply, const ReceivedBlock &block);

// The header reply, taken apart. Its lines are the pieces between runs of
// CR and LF (NULs dropped first); a reply is a header when its first line is
// printable text and its next three lines are decimal numbers: the
// cartridge type, ROM size and RAM size codes.
struct HeaderReply {
  std::vector<std::string> lines;
  bool printable_title = false;  // line 0 is printable text, fit to name files
  bool is_header = false;
};

HeaderReply read_header_reply(std::string_view reply);

// The upload's requests: whether the reader's words so far hold "END", and
// whether they end in "E" or "EN", which the next poll may make an "END".
bool holds_upload_end(std::string_view words);
bool ends_in_start_of_upload_end(std::string_view words);

// The bytes of a block as they came.
inline std::string_view bytes_of(const ReceivedBlock &block) {
  return {reinterpret_cast<const char *>(block.bytes), static_cast<size_t>(block.count)};
}
