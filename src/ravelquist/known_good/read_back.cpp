/*
 * Compares the bytes sent to a cartridge with those read back and words the result. The comparison
 * counts the differing positions and remembers the first; the line is built from that summary
 * alone.
 */
#include "ravelquist/known_good/read_back.h"

ReadBackComparison compare_read_back(const std::vector<unsigned char> &sent,
                                     const std::vector<unsigned char> &read_back) {
  ReadBackComparison comparison;
  comparison.sent = sent.size();
  for (size_t i = 0; i < sent.size(); ++i) {
    // The bound is tested first, so a missing byte counts as different: 4 sent and only the first
    // 2 read back gives first_difference 2 and differing 2.
    if (i < read_back.size() && read_back[i] == sent[i]) continue;
    if (!comparison.first_difference) comparison.first_difference = i;
    ++comparison.differing;
  }
  return comparison;
}

std::string read_back_line(const ReadBackComparison &comparison) {
  if (!comparison.first_difference) return "Read back: the cartridge holds the save byte for byte.";
  return "Read back differs from byte " + std::to_string(*comparison.first_difference) + " on (" +
         std::to_string(comparison.differing) + " of " + std::to_string(comparison.sent) +
         " bytes differ): the save did not take.";
}

std::string read_back_verdict(const std::vector<unsigned char> &sent,
                              const std::vector<unsigned char> &read_back) {
  return read_back_line(compare_read_back(sent, read_back));
}
