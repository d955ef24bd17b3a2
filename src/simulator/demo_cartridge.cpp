/*
 * Builds a ROM image of repeatable noise and writes a header over it. The order matters: the title
 * and codes go in before the header checksum that covers them, and the global checksum comes last
 * because it sums the header checksum too.
 */
#include "simulator/demo_cartridge.h"

#include <algorithm>

namespace sim {

namespace {

// xorshift32: the same image every time, with no pattern a shifted or lost
// byte could hide in.
class Noise {
 public:
  std::uint8_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::uint8_t>(state_ >> 24);
  }

 private:
  std::uint32_t state_ = 0x52415645;
};

}  // namespace

// Code 1 gives 32768 << 1 = 65536 bytes.
std::size_t rom_size(int rom_code) { return std::size_t{32768} << rom_code; }

Bytes make_demo_image(const DemoSettings &settings) {
  Bytes image(rom_size(settings.rom_code));
  Noise noise;
  std::generate(image.begin(), image.end(), [&noise] { return noise.next(); });

  std::copy(kLogo, kLogo + kLogoSize, image.begin() + kLogoAt);
  // Clears all 16 title bytes, flag included, so that a shorter title ends at a NUL and not in
  // noise.
  std::fill(image.begin() + kTitleAt, image.begin() + kCgbFlagAt + 1, 0);
  std::copy(settings.title.begin(), settings.title.end(), image.begin() + kTitleAt);
  image[kTypeAt] = static_cast<std::uint8_t>(settings.type);
  image[kRomCodeAt] = static_cast<std::uint8_t>(settings.rom_code);
  image[kRamCodeAt] = static_cast<std::uint8_t>(settings.ram_code);
  image[kHeaderChecksumAt] = header_checksum(image);
  std::uint16_t global = global_checksum(image);
  // Stored high byte first.
  image[kGlobalChecksumAt] = static_cast<std::uint8_t>(global >> 8);
  image[kGlobalChecksumAt + 1] = static_cast<std::uint8_t>(global);
  return image;
}

}  // namespace sim
