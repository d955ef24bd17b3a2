#pragma once
#include <string>

// A cartridge image of `size` bytes with varied contents, the logo that
// cartridges carry and both of its checksums right, built independently of
// the program's own check. Its own ROM size byte (0x148) holds
// `rom_size_code` when one is given.
std::string make_test_rom(size_t size, int rom_size_code = -1);
