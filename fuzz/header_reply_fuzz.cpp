#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "ravelquist/link/header.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/received_block.h"
#include "ravelquist/link/reply.h"

// Any bytes as the reader's reply, taken in as the query takes them: in
// blocks, NULs and all, then shown.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string reply;
  ReceivedBlock block;
  for (std::size_t at = 0; at < size; at += protocol::POLL_CAPACITY) {
    const std::size_t count = std::min<std::size_t>(size - at, protocol::POLL_CAPACITY);
    std::copy(data + at, data + at + count, block.bytes);
    block.count = static_cast<int>(count);
    collect_header_reply(reply, block);
  }
  std::string game_title = "EARLIER";
  const HeaderCodes codes = show_header(reply, game_title);
  if (codes.received && (!codes.cartridge_type || !codes.rom_code || !codes.ram_code)) {
    __builtin_trap();  // a header always hands back its three codes
  }
  if (game_title.size() > protocol::GAME_TITLE_LIMIT) __builtin_trap();
  const std::string words(reinterpret_cast<const char *>(data), size);
  holds_upload_end(words);
  ends_in_start_of_upload_end(words);
  return 0;
}
