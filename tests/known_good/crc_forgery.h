#pragma once
#include <cstdint>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"

// A copy of `image` whose last four bytes are chosen so that its CRC32 is
// `crc32`: the same size and CRC32 as another image, but other bytes.
std::vector<unsigned char> with_crc32(std::vector<unsigned char> image, std::uint32_t crc32);

// CRC32 and SHA-1 of a whole image, through the program's own hashing.
DumpDigest digest_of(const std::vector<unsigned char> &image);
