#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/header.h"

enum class ImageKind { rom, save_ram };

// What a check needs to know of an image, gathered block by block as it
// arrives: its size, the sum of its bytes and its first bytes.
struct ImageTally {
  static constexpr size_t HEAD_SIZE = 0x150;  // through the global checksum
  long long size = 0;
  unsigned sum = 0;
  unsigned char head[HEAD_SIZE] = {};
};

void tally_block(ImageTally &tally, const unsigned char *block, int count);

// The size that the header's codes announce, in the cartridge header's own
// numbering; empty when a code is missing or unknown.
std::optional<long long> announced_size(ImageKind kind, const HeaderCodes &header);

// One plain sentence for each thing wrong with a finished dump; none for a
// good one. Without a header only an empty image is reported.
std::vector<std::string> image_findings(ImageKind kind, const ImageTally &tally,
                                        const HeaderCodes &header);
