#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace sim {

// How the reader answers, faults included.
struct Behaviour {
  bool paced = false;
  bool silent = false;
  std::chrono::milliseconds header_delay{0};
  bool header_split = false;
  std::optional<std::size_t> stall_after;  // stream bytes before the stall
  std::chrono::milliseconds stall{0};
  std::optional<std::size_t> truncate;
  std::optional<std::size_t> corrupt;  // ROM offset sent inverted
  std::string request = "R";
  bool end_first = false;
  bool end_split = false;
};

}  // namespace sim
