#pragma once

#include <cstddef>
#include <string>

#include "simulator/cartridge.h"

namespace sim {

// A cartridge image that holds no game: noise under a header of its own,
// and the logo that every cartridge carries for the console to start it.
struct DemoSettings {
  std::string title = "RAVELQUIST DEMO";
  int type = 3;      // MBC1+RAM+BATTERY
  int rom_code = 1;  // 64 KiB
  int ram_code = 2;  // 8 KiB
};

constexpr std::size_t kLongestDemoTitle = 15;  // leaves the CGB flag byte clear
constexpr int kLargestRomCode = 8;             // 8 MiB

std::size_t rom_size(int rom_code);

// Settings must be in range: title of at most kLongestDemoTitle, codes 0..255,
// rom_code at most kLargestRomCode.
Bytes make_demo_image(const DemoSettings &settings);

}  // namespace sim
