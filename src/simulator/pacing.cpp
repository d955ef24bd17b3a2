/*
 * Converts between elapsed time and bytes carried at the fixed line rate, in whole-number
 * arithmetic.
 */
#include "simulator/pacing.h"

namespace sim {

namespace {
constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
}

std::uint64_t bytes_due(std::chrono::microseconds elapsed) {
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(elapsed.count()) * kLineBytesPerSecond / kMicrosecondsPerSecond;
}

std::chrono::microseconds time_for(std::uint64_t bytes) {
  // Rounded up: one byte takes 173.6 us, so 174; bytes_due() gives 0 at 173 and 1 at 174.
  std::uint64_t rounded_up =
      (bytes * kMicrosecondsPerSecond + kLineBytesPerSecond - 1) / kLineBytesPerSecond;
  return std::chrono::microseconds(rounded_up);
}

}  // namespace sim
