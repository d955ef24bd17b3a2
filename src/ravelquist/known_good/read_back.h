#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// How a save read back from the cartridge compares with the bytes that were
// sent to it. A read-back that runs short differs at every byte it lacks;
// bytes beyond those sent are not compared.
struct ReadBackComparison {
  std::size_t sent = 0;
  std::optional<std::size_t> first_difference;  // empty: equal
  std::size_t differing = 0;
};

ReadBackComparison compare_read_back(const std::vector<unsigned char> &sent,
                                     const std::vector<unsigned char> &read_back);

// The line that says so.
std::string read_back_line(const ReadBackComparison &comparison);
std::string read_back_verdict(const std::vector<unsigned char> &sent,
                              const std::vector<unsigned char> &read_back);
