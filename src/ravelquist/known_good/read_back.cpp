#include "ravelquist/known_good/read_back.h"

#include <optional>

std::string read_back_verdict(const std::vector<unsigned char> &sent,
                              const std::vector<unsigned char> &read_back) {
  std::optional<size_t> first;
  size_t differing = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (i < read_back.size() && read_back[i] == sent[i]) continue;
    if (!first) first = i;
    ++differing;
  }
  if (!first) return "Read back: the cartridge holds the save byte for byte.";
  return "Read back differs from byte " + std::to_string(*first) + " on (" +
         std::to_string(differing) + " of " + std::to_string(sent.size()) +
         " bytes differ): the save did not take.";
}
