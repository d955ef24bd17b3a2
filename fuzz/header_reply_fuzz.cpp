#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "ravelquist/link/header.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/received_block.h"
#include "ravelquist/link/reply.h"
#include "ravelquist/text/shown_text.h"

// Any bytes as the reader's reply, taken in as the query takes them: in
// blocks, NULs and all, then shown, on the console and in a report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  CollectedReply reply;
  ReceivedBlock block;
  for (std::size_t at = 0; at < size; at += protocol::POLL_CAPACITY) {
    const std::size_t count = std::min<std::size_t>(size - at, protocol::POLL_CAPACITY);
    std::copy(data + at, data + at + count, block.bytes);
    block.count = static_cast<int>(count);
    collect_header_reply(reply, block);
  }
  const CartridgeHeader header = read_cartridge_header(reply);
  const HeaderCodes &codes = header.codes;
  if (codes.received && (!codes.cartridge_type || !codes.rom_code || !codes.ram_code)) {
    __builtin_trap();  // a header always hands back its three codes
  }
  if (codes.received && reply.cut) __builtin_trap();  // a reply cut short is no header
  if (header.title && header.title->size() > protocol::GAME_TITLE_LIMIT) __builtin_trap();
  if (header.shown.size() > 4) __builtin_trap();
  const std::string words(reinterpret_cast<const char *>(data), size);
  // A report's text is UTF-8 through and through, byte for byte in place.
  const std::string shown_words = shown(words);
  const std::string reported = valid_utf8(shown_words);
  if (reported.size() != shown_words.size() || valid_utf8(reported) != reported) __builtin_trap();
  holds_upload_end(words);
  ends_in_start_of_upload_end(words);
  return 0;
}
