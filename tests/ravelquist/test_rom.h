#pragma once
#include <string>

// A cartridge image of `size` bytes with varied contents and both of its
// checksums right, built independently of the program's own check.
std::string make_test_rom(size_t size);
