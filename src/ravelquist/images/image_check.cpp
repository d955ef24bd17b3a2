#include "ravelquist/images/image_check.h"

#include <cstdio>

namespace {

constexpr size_t TITLE_START = 0x134;
constexpr size_t HEADER_CHECKSUM_AT = 0x14D;
constexpr size_t GLOBAL_CHECKSUM_AT = 0x14E;

std::string format(const char *pattern, long long first, long long second) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, first, second);
  return text;
}

// MBC1 cannot reach banks 0x20, 0x40 and 0x60, so a reader may leave them
// out of a 1 or 2 MiB ROM; the full size is right as well.
std::optional<long long> mbc1_short_size(ImageKind kind, const HeaderCodes &header) {
  if (kind != ImageKind::rom || !header.cartridge_type || !header.rom_code) return std::nullopt;
  if (*header.cartridge_type < 1 || *header.cartridge_type > 3) return std::nullopt;
  if (*header.rom_code == 5) return 63LL * 16384;
  if (*header.rom_code == 6) return 125LL * 16384;
  return std::nullopt;
}

void check_checksums(const ImageTally &tally, bool check_global, ImageVerdict &verdict) {
  std::vector<std::string> &findings = verdict.findings;
  const unsigned char *head = tally.head;
  unsigned computed_header = header_checksum(head);
  if (computed_header != head[HEADER_CHECKSUM_AT]) {
    verdict.trusted = false;
    findings.push_back(format(
        "Header checksum mismatch (stored 0x%02llX, computed 0x%02llX): this is a bad read, "
        "usually from dirty cartridge contacts. Clean them and dump again.",
        head[HEADER_CHECKSUM_AT], computed_header));
  }
  unsigned stored_global = head[GLOBAL_CHECKSUM_AT] << 8 | head[GLOBAL_CHECKSUM_AT + 1];
  unsigned computed_global = global_checksum(tally);
  if (check_global && computed_global != stored_global) {
    findings.push_back(format(
        "Warning: global checksum mismatch (stored 0x%04llX, computed 0x%04llX). No hardware "
        "checks it, but it can also mean a bad read.",
        stored_global, computed_global));
  }
}

}  // namespace

unsigned header_checksum(const unsigned char *head) {
  unsigned checksum = 0;
  for (size_t at = TITLE_START; at < HEADER_CHECKSUM_AT; ++at) checksum = checksum - head[at] - 1;
  return checksum & 0xFF;
}

unsigned global_checksum(const ImageTally &tally) {
  const unsigned char *head = tally.head;
  return (tally.sum - head[GLOBAL_CHECKSUM_AT] - head[GLOBAL_CHECKSUM_AT + 1]) & 0xFFFF;
}

void tally_block(ImageTally &tally, const unsigned char *block, int count) {
  for (int at = 0; at < count; ++at, ++tally.size) {
    tally.sum += block[at];
    if (tally.size < static_cast<long long>(ImageTally::HEAD_SIZE)) tally.head[tally.size] = block[at];
  }
}

std::optional<long long> announced_size(ImageKind kind, const HeaderCodes &header) {
  if (kind == ImageKind::rom) {
    if (!header.rom_code) return std::nullopt;
    int code = *header.rom_code;
    if (code >= 0 && code <= 8) return 32768LL << code;
    if (code == 82) return 72LL * 16384;
    if (code == 83) return 80LL * 16384;
    if (code == 84) return 96LL * 16384;
    return std::nullopt;
  }
  if (!header.ram_code) return std::nullopt;
  switch (*header.ram_code) {
    case 0: {
      bool mbc2 = header.cartridge_type == 5 || header.cartridge_type == 6;  // RAM built in
      return mbc2 ? 512 : 0;
    }
    case 1: return 2048;
    case 2: return 8192;
    case 3: return 32768;
    case 4: return 131072;
    case 5: return 65536;
    default: return std::nullopt;
  }
}

ImageVerdict judge_image(ImageKind kind, const ImageTally &tally, const HeaderCodes &header) {
  ImageVerdict verdict;
  std::vector<std::string> &findings = verdict.findings;
  std::optional<long long> expected = header.received ? announced_size(kind, header) : std::nullopt;
  if (tally.size == 0) {
    verdict.trusted = false;
    findings.push_back(expected == 0LL
                           ? "Nothing was received: the cartridge announces no save RAM."
                           : "Nothing was received: the image is empty. Check that the cartridge "
                             "sits firmly in the reader.");
    return verdict;
  }
  if (!header.received) {
    verdict.trusted = false;
    findings.push_back("No header came from the reader in this cycle, so this image could not be "
                       "checked.");
    return verdict;
  }
  const bool short_mbc1 = mbc1_short_size(kind, header) == tally.size;
  if (expected && tally.size != *expected && !short_mbc1) {
    const bool too_short = tally.size < *expected;
    if (too_short) verdict.trusted = false;
    findings.push_back(format(too_short ? "Short dump: expected %lld bytes, received %lld."
                                        : "Size mismatch: expected %lld bytes, received %lld.",
                              *expected, tally.size));
    return verdict;
  }
  if (kind == ImageKind::rom && tally.size >= static_cast<long long>(ImageTally::HEAD_SIZE)) {
    check_checksums(tally, !short_mbc1, verdict);
  }
  return verdict;
}
