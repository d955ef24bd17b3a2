/*
 * Feeds blocks to the digests of the chosen hash library, counts their bytes alongside, and writes
 * digests as lowercase hex.
 */
#include "ravelquist/known_good/dump_hash.h"

#include <cstdio>

std::optional<Sha1> sha1_of(const unsigned char *bytes, std::size_t count) {
  return build_hashes().sha1_of(bytes, count);
}

DumpHash::DumpHash(const HashLibrary &library) : streams_(library.open_digests()) {}

void DumpHash::add(const unsigned char *block, std::size_t count) {
  streams_->add(block, count);
  size_ += count;
}

DumpDigest DumpHash::finish() {
  DumpDigest digest = streams_->finish();
  // The size comes from the count kept in `add`, so each block must pass through there.
  digest.size = size_;
  return digest;
}

std::string crc32_hex(std::uint32_t crc32) {
  // Eight digits and the closing null; 0x1a gives "0000001a".
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc32));
  return text;
}

std::string hex_digest(const std::uint8_t *bytes, std::size_t count) {
  std::string text;
  char pair[3];
  for (std::size_t at = 0; at < count; ++at) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[at]);
    text += pair;
  }
  return text;
}
