#pragma once
// Hex as the lists write it, for lists made by a test.
#include <cstdio>
#include <string>

#include "ravelquist/known_good/dump_hash.h"

inline std::string crc_hex(const DumpDigest &d) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(d.crc32));
  return text;
}

inline std::string sha1_hex(const DumpDigest &d) {
  std::string text;
  char pair[3];
  for (auto b : d.sha1) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}
