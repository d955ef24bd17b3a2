#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/link/header.h"

enum class ImageKind { rom, save_ram };

// What a check needs to know of an image, gathered block by block as it
// arrives: its size, the sum of its bytes, its first bytes, and all of them
// for the checks that compare its parts.
struct ImageTally {
  static constexpr size_t HEAD_SIZE = 0x150;  // through the global checksum
  long long size = 0;
  unsigned sum = 0;
  unsigned char head[HEAD_SIZE] = {};
  std::vector<unsigned char> bytes;
};

void tally_block(ImageTally &tally, const unsigned char *block, int count);

// The checksums a ROM's header holds, computed from the image: over the
// header (0x134 to 0x14C), and over the whole image but the global
// checksum's own two bytes.
unsigned header_checksum(const unsigned char *head);
unsigned global_checksum(const ImageTally &tally);

// Whether a ROM image holds the logo every cartridge carries, measured by
// its digest.
enum class LogoCheck {
  not_in_image,  // too short to hold it
  valid,
  invalid,
  not_checked,   // libgcrypt refused the digest
};
LogoCheck check_logo(const ImageTally &tally);

// What a ROM image's own header says of its bytes, for an image that holds
// a header (ImageTally::HEAD_SIZE bytes or more): both checksums as stored
// and as computed, and the logo.
struct HeaderBytesCheck {
  unsigned stored_header = 0;
  unsigned computed_header = 0;
  unsigned stored_global = 0;
  unsigned computed_global = 0;
  LogoCheck logo = LogoCheck::not_in_image;

  bool header_checksum_holds() const { return stored_header == computed_header; }
  bool global_checksum_holds() const { return stored_global == computed_global; }
};
HeaderBytesCheck check_header_bytes(const ImageTally &tally);

// The size that a header's codes announce, in the cartridge header's own
// numbering; empty without a header or for a code no cartridge uses.
std::optional<long long> announced_size(ImageKind kind, const HeaderCodes &header);

// What a finished dump is worth: one plain sentence for each thing wrong
// with it (none for a good one), and whether it may replace an earlier image.
// Only an image whose size is known and matches is trusted: the size comes
// from the header's codes or, for a ROM whose code is unknown, from the
// image's own size byte when its header checksum holds. An empty image, a
// ROM whose header checksum fails and any image made without a header are
// not to be trusted either. A ROM whose logo is not the one cartridges
// carry, or whose second half repeats its first, is trusted only when a
// known-good list verifies it: a bad read looks so, but so do a few genuine
// cartridges.
struct ImageVerdict {
  std::vector<std::string> findings;
  bool trusted = true;
  bool needs_verification = false;
  bool blank = false;  // a save of only 0xFF or only 0x00 bytes, which is still kept
  std::optional<long long> expected_bytes;  // the size it was measured against, if any
};

ImageVerdict judge_image(ImageKind kind, const ImageTally &tally, const HeaderCodes &header);
