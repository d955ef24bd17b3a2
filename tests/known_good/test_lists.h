#pragma once
// Hex as the lists write it, for lists made by a test, and the lists loaded
// as the program loads them.
#include <cstdio>
#include <string>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/list_loader.h"

// Loads `files`; the lines the loading told, each ended as the console ends
// it, go to `told` when given.
inline std::vector<KnownGoodList> load_lists(const std::vector<std::string> &files,
                                             std::string *told = nullptr) {
  return load_known_good_lists(files, [told](const std::string &line) {
    if (told != nullptr) *told += line + "\n";
  });
}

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
