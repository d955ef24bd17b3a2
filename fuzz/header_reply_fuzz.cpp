#include <cstddef>
#include <cstdint>
#include <string>

#include "ravelquist/link/header.h"

// Any text as the reader's reply, cut as the query cuts it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string reply(reinterpret_cast<const char *>(data), size);
  if (reply.size() > HEADER_TEXT_LIMIT) reply.resize(HEADER_TEXT_LIMIT);
  std::string game_title = "EARLIER";
  show_header(reply, game_title);
  return 0;
}
