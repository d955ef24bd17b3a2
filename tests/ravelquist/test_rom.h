#pragma once
#include <string>

// A cartridge image of `size` bytes with varied contents, the logo that
// cartridges carry and both of its checksums right, built independently of
// the program's own check. Its own ROM size byte (0x148) holds
// `rom_size_code` when one is given.
std::string make_test_rom(size_t size, int rom_size_code = -1);

// `rom` with one bit of its logo at `at` flipped, and its global checksum
// kept right by a byte outside the header, so that the logo is all there is
// to find.
std::string with_logo_bit_flipped(std::string rom, size_t at);
