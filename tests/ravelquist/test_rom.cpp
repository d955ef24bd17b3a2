/*
 * Builds cartridge images for the tests from a generator with a fixed seed, so that the same
 * arguments give the same bytes in each run.
 */
#include "test_rom.h"

#include "simulator/cartridge.h"

std::string make_test_rom(size_t size, int rom_size_code) {
  std::string rom(size, '\0');
  unsigned state = 12345;
  for (char &byte : rom) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  // Too short for a whole header, so it stays plain filler.
  if (size < 0x150) return rom;
  rom.replace(sim::kLogoAt, sim::kLogoSize, reinterpret_cast<const char *>(sim::kLogo),
              sim::kLogoSize);
  if (rom_size_code >= 0) rom[0x148] = static_cast<char>(rom_size_code);
  unsigned char checksum = 0;
  // The size code lies in this range, and the sum below includes this checksum, so the order
  // matters.
  for (size_t at = 0x134; at <= 0x14C; ++at) checksum = checksum - static_cast<unsigned char>(rom[at]) - 1;
  rom[0x14D] = static_cast<char>(checksum);
  unsigned sum = 0;
  for (size_t at = 0; at < size; ++at) {
    if (at != 0x14E && at != 0x14F) sum += static_cast<unsigned char>(rom[at]);
  }
  rom[0x14E] = static_cast<char>(sum >> 8);
  rom[0x14F] = static_cast<char>(sum);
  return rom;
}

std::string with_logo_bit_flipped(std::string rom, size_t at) {
  const auto flipped = static_cast<unsigned char>(rom[at] ^ 0x01);
  const int change = flipped - static_cast<unsigned char>(rom[at]);
  rom[at] = static_cast<char>(flipped);
  // A flip that adds 1 is taken off here; the image must reach past 0x4000.
  rom[0x4000] = static_cast<char>(static_cast<unsigned char>(rom[0x4000]) - change);
  return rom;
}
