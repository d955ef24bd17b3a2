#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

// 57600 baud, 8N1: ten bit times per byte.
constexpr std::uint64_t kLineBytesPerSecond = 57600 / 10;

// Bytes a real line has carried after `elapsed`.
std::uint64_t bytes_due(std::chrono::microseconds elapsed);

// The earliest time after which a real line has carried `bytes`.
std::chrono::microseconds time_for(std::uint64_t bytes);

}  // namespace sim
