/*
 * Judges a finished dump: tally_block gathers an image's size, byte sum, first bytes and whole
 * contents, and judge_image measures them against the size that the reader's header codes
 * announce. Its order matters: an empty image, a missing header, an unknown size and a wrong size
 * each end the judgement, so the checks of contents run only on an image of the right size, save
 * that a ROM of unknown size still gets its checksums and logo looked at. Findings pile up in one
 * verdict, where `trusted` is lost for good and `needs_verification` leaves the decision to a
 * known-good list.
 */
#include "ravelquist/images/image_check.h"

#include <algorithm>
#include <cstdio>

#include "ravelquist/images/rom_header_layout.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/link/protocol.h"

namespace {

using namespace rom_header;

// `pattern` must take exactly two long long values, which is why the callers' hexadecimal fields
// are %llX even for single bytes. Text beyond 255 characters is cut off.
std::string format(const char *pattern, long long first, long long second) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, first, second);
  return text;
}

// The size is tested first: in a shorter image the rest of `head` is still zero, and a comparison
// with it would say nothing.
bool header_checksum_holds(const ImageTally &tally) {
  return tally.size >= static_cast<long long>(ImageTally::HEAD_SIZE) &&
         header_checksum(tally.head) == tally.head[HEADER_CHECKSUM_AT];
}

// The size an image should have, and what it rests on, for the findings.
struct KnownSize {
  long long bytes = 0;
  std::string basis;  // "" when the header display names the code
  std::optional<long long> mbc1_short;  // the size without the banks MBC1 cannot reach
};

// Begins with a space because it is set straight after "bytes" in the size finding: ("ROM", 82)
// gives " (ROM size code 82)".
std::string code_basis(const char *which, int code) {
  return " (" + std::string(which) + " size code " + std::to_string(code) + ")";
}

// The size of a ROM size code, or nothing for a code no cartridge uses.
// `basis` says where the code came from when that is not the header lines.
std::optional<KnownSize> rom_size_of(int rom_code, int cartridge_type, std::string basis) {
  const protocol::SizeCode *row = protocol::find_rom_size(rom_code);
  if (row == nullptr) return std::nullopt;
  KnownSize size;
  size.bytes = row->bytes;
  // A code with a text of its own needs no basis, and one that the caller passes in is kept.
  size.basis = basis.empty() && row->text == nullptr ? code_basis("ROM", rom_code) : basis;
  // A reader may leave the banks MBC1 cannot reach out of a 1 or 2 MiB ROM;
  // the full size is right as well.
  if (row->mbc1_bytes != 0 && protocol::is_mbc1(cartridge_type)) size.mbc1_short = row->mbc1_bytes;
  return size;
}

// The size that a header's codes announce.
std::optional<KnownSize> announced(ImageKind kind, const HeaderCodes &header) {
  // Without a received header the codes mean nothing. A missing cartridge type counts as 0 below,
  // while a missing size code leaves the size unknown.
  if (!header.received) return std::nullopt;
  const int type = header.cartridge_type.value_or(0);
  if (kind == ImageKind::rom) {
    return header.rom_code ? rom_size_of(*header.rom_code, type, "") : std::nullopt;
  }
  if (!header.ram_code) return std::nullopt;
  const protocol::SizeCode *row = protocol::find_ram_size(*header.ram_code);
  if (row == nullptr) return std::nullopt;
  KnownSize size;
  // MBC2 has its RAM inside the controller chip and announces code 0, so the table's row for that
  // code would give the wrong size.
  size.bytes = *header.ram_code == 0 && protocol::has_built_in_ram(type) ? protocol::BUILT_IN_RAM
                                                                         : row->bytes;
  if (row->text == nullptr) size.basis = code_basis("RAM", *header.ram_code);
  return size;
}

// The logo's SHA-1: the program compares the digest and keeps no copy of
// the logo itself.
constexpr Sha1 LOGO_SHA1 = {0x07, 0x45, 0xfd, 0xef, 0x34, 0x13, 0x2d, 0x1b, 0x3d, 0x48,
                            0x8c, 0xfb, 0xdf, 0x03, 0x79, 0xa3, 0x9f, 0xd5, 0x4b, 0x4c};

// A wrong header checksum costs the image its trust; a wrong global one only adds a warning.
// `check_global` is false for an image that lacks banks, whose sum cannot match the stored one.
void check_checksums(const HeaderBytesCheck &checked, bool check_global, ImageVerdict &verdict) {
  std::vector<std::string> &findings = verdict.findings;
  if (!checked.header_checksum_holds()) {
    verdict.trusted = false;
    findings.push_back(format(
        "Header checksum mismatch (stored 0x%02llX, computed 0x%02llX): this is a bad read, "
        "usually from dirty cartridge contacts. Clean them and dump again.",
        checked.stored_header, checked.computed_header));
  }
  if (check_global && !checked.global_checksum_holds()) {
    findings.push_back(format(
        "Warning: global checksum mismatch (stored 0x%04llX, computed 0x%04llX). No hardware "
        "checks it, but it can also mean a bad read.",
        checked.stored_global, checked.computed_global));
  }
}

void judge_logo(const HeaderBytesCheck &checked, ImageVerdict &verdict) {
  // Only a digest that was made and differs counts: a logo that could not be checked leaves the
  // verdict as it was.
  if (checked.logo != LogoCheck::invalid) return;
  verdict.needs_verification = true;
  verdict.findings.push_back(
      "The logo bytes (0x104 to 0x133), which a Game Boy compares before it starts a game, are "
      "not those every cartridge carries: most likely a bad read. Clean the contacts and dump "
      "again.");
}

// A cartridge that holds half of what its header announces, or a reader
// whose bank switching failed, gives the same bytes twice.
void check_mirror(const ImageTally &tally, ImageVerdict &verdict) {
  const std::vector<unsigned char> &bytes = tally.bytes;
  const size_t half = bytes.size() / 2;
  // An empty image would otherwise pass as two equal halves, and an odd size has no halves to
  // compare. The bytes 1 2 1 2 are a mirror (half is 2), 1 2 1 3 are not.
  if (half == 0 || bytes.size() % 2 != 0 ||
      !std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half),
                  bytes.begin() + static_cast<std::ptrdiff_t>(half))) {
    return;
  }
  verdict.needs_verification = true;
  verdict.findings.push_back(
      "The second half of this image repeats its first: the cartridge holds less than its header "
      "announces, or switching its banks failed while it was read. Clean the contacts and dump "
      "again.");
}

// A save of one byte over and over was never written, or has lost its
// battery; it is what the cartridge holds all the same.
void check_blank(const ImageTally &tally, ImageVerdict &verdict) {
  const std::vector<unsigned char> &bytes = tally.bytes;
  if (bytes.empty()) return;
  const unsigned char first = bytes.front();
  const bool all_alike = std::all_of(bytes.begin(), bytes.end(),
                                     [first](unsigned char byte) { return byte == first; });
  // A save filled with some other single value is not reported. `trusted` stays as it is even for
  // a blank save.
  if (!all_alike || (first != 0xFF && first != 0x00)) return;
  verdict.blank = true;
  verdict.findings.push_back(std::string("The save RAM holds only ") +
                             (first == 0xFF ? "0xFF" : "0x00") +
                             " bytes: the save is empty, or the cartridge's battery has run out.");
}

}  // namespace

LogoCheck check_logo(const ImageTally &tally) {
  // The logo ends at 0x134, so 308 bytes are enough here, fewer than the 0x150 that the checksums
  // need.
  if (tally.size < static_cast<long long>(LOGO_AT + LOGO_SIZE)) return LogoCheck::not_in_image;
  const std::optional<Sha1> digest = sha1_of(tally.head + LOGO_AT, LOGO_SIZE);
  if (!digest) return LogoCheck::not_checked;
  return *digest == LOGO_SHA1 ? LogoCheck::valid : LogoCheck::invalid;
}

// Meant for images of HEAD_SIZE bytes or more, which judge_image makes sure of; for a shorter one
// the zeros left in `head` would be taken for stored values.
HeaderBytesCheck check_header_bytes(const ImageTally &tally) {
  HeaderBytesCheck checked;
  const unsigned char *head = tally.head;
  checked.stored_header = head[HEADER_CHECKSUM_AT];
  checked.computed_header = header_checksum(head);
  // High byte first: 0x12 followed by 0x34 is 0x1234.
  checked.stored_global = head[GLOBAL_CHECKSUM_AT] << 8 | head[GLOBAL_CHECKSUM_AT + 1];
  checked.computed_global = global_checksum(tally);
  checked.logo = check_logo(tally);
  return checked;
}

unsigned header_checksum(const unsigned char *head) {
  unsigned checksum = 0;
  // Each step takes away the byte and one more, and the unsigned value wraps below zero, which the
  // final mask makes harmless. Over 25 zero bytes (0x134 to 0x14C) the result is -25, kept as
  // 0xE7.
  for (size_t at = TITLE_AT; at < HEADER_CHECKSUM_AT; ++at) checksum = checksum - head[at] - 1;
  return checksum & 0xFF;
}

unsigned global_checksum(const ImageTally &tally) {
  const unsigned char *head = tally.head;
  // The stored checksum cannot cover itself, so its two bytes are taken out of the sum again. An
  // overflow of `sum` does no harm, since only the low 16 bits are kept.
  return (tally.sum - head[GLOBAL_CHECKSUM_AT] - head[GLOBAL_CHECKSUM_AT + 1]) & 0xFFFF;
}

// Blocks must come in image order, each byte once, as `size` is also the next byte's place in
// `head`. A block may cross the end of `head`: 64 bytes arriving at size 0x140 put 16 into it, and
// all 64 into the sum and `bytes`.
void tally_block(ImageTally &tally, const unsigned char *block, int count) {
  tally.bytes.insert(tally.bytes.end(), block, block + count);
  for (int at = 0; at < count; ++at, ++tally.size) {
    tally.sum += block[at];
    if (tally.size < static_cast<long long>(ImageTally::HEAD_SIZE)) {
      tally.head[tally.size] = block[at];
    }
  }
}

namespace {

// The size from the header's codes; else, for a ROM, from the image's own
// size byte when its header checksum holds. Empty when it cannot be known.
std::optional<KnownSize> known_size(ImageKind kind, const ImageTally &tally,
                                    const HeaderCodes &header) {
  std::optional<KnownSize> size = announced(kind, header);
  // The image's own size byte is believed only under a header checksum that holds; a bad read
  // could otherwise announce the very size that it came out with. A save has no such byte.
  if (size || kind != ImageKind::rom || !header_checksum_holds(tally)) return size;
  const int own_code = tally.head[ROM_SIZE_AT];
  return rom_size_of(own_code, header.cartridge_type.value_or(0),
                     " (from the image's own header, ROM size code " + std::to_string(own_code) +
                         ")");
}

// A code that is lacking altogether is shown as -1.
std::string unknown_size_finding(ImageKind kind, const HeaderCodes &header) {
  if (kind == ImageKind::save_ram) {
    return "The size of this save is not known: the reader announced RAM size code " +
           std::to_string(header.ram_code.value_or(-1)) +
           ", which no cartridge uses, so the image can not be checked.";
  }
  return "The size of this ROM is not known: the reader announced ROM size code " +
         std::to_string(header.rom_code.value_or(-1)) +
         ", which no cartridge uses, and the image's own header gives no size that holds, so "
         "the image can not be checked.";
}

}  // namespace

// 0 and empty differ: 0 is a cartridge that announces no save RAM, empty is a size that cannot be
// told.
std::optional<long long> announced_size(ImageKind kind, const HeaderCodes &header) {
  const std::optional<KnownSize> size = announced(kind, header);
  return size ? std::optional<long long>(size->bytes) : std::nullopt;
}

ImageVerdict judge_image(ImageKind kind, const ImageTally &tally, const HeaderCodes &header) {
  ImageVerdict verdict;
  verdict.expected_bytes = announced_size(kind, header);
  std::vector<std::string> &findings = verdict.findings;
  if (tally.size == 0) {
    verdict.trusted = false;
    // An empty optional does not equal 0, so an unknown size gets the advice about the cartridge's
    // seat.
    findings.push_back(announced_size(kind, header) == 0LL
                           ? "Nothing was received: the cartridge announces no save RAM."
                           : "Nothing was received: the image is empty. Check that the cartridge "
                             "sits firmly in the reader.");
    return verdict;
  }
  if (!header.received) {
    verdict.trusted = false;
    findings.push_back(header.not_a_header
                           ? "What the reader sent for the header in this cycle was not a "
                             "cartridge header, so this image could not be checked."
                           : "No header came from the reader in this cycle, so this image could "
                             "not be checked.");
    return verdict;
  }
  const std::optional<KnownSize> expected = known_size(kind, tally, header);
  const bool has_head = tally.size >= static_cast<long long>(ImageTally::HEAD_SIZE);
  // Replaces the announced size, which is empty when known_size had to fall back on the image's
  // own header.
  if (expected) verdict.expected_bytes = expected->bytes;
  if (!expected) {
    verdict.trusted = false;
    findings.push_back(unknown_size_finding(kind, header));
    // The checksums and the logo need no expected size, so they can still tell the user of a bad
    // read. The mirror check is left out here.
    if (kind == ImageKind::rom && has_head) {
      const HeaderBytesCheck checked = check_header_bytes(tally);
      check_checksums(checked, true, verdict);
      judge_logo(checked, verdict);
    }
    return verdict;
  }
  // Without a short form the optional is empty and equals no size, so this is false for all but
  // the MBC1 case.
  const bool short_mbc1 = expected->mbc1_short == tally.size;
  if (tally.size != expected->bytes && !short_mbc1) {
    verdict.trusted = false;
    const bool too_short = tally.size < expected->bytes;
    // The basis becomes part of a printf pattern and so must never hold a percent sign; those made
    // here are fixed words and a decimal code.
    const std::string pattern = std::string(too_short ? "Short dump" : "Size mismatch") +
                                ": expected %lld bytes" + expected->basis + ", received %lld.";
    findings.push_back(format(pattern.c_str(), expected->bytes, tally.size));
    // With bytes lacking or added, the further checks would only repeat the same trouble in other
    // words.
    return verdict;
  }
  if (kind == ImageKind::save_ram) {
    check_blank(tally, verdict);
  } else if (has_head) {
    const HeaderBytesCheck checked = check_header_bytes(tally);
    // The short MBC1 form lacks banks that the global checksum was made over, and its halves are
    // not those of the full ROM, so both checks are skipped for it.
    check_checksums(checked, !short_mbc1, verdict);
    judge_logo(checked, verdict);
    if (!short_mbc1) check_mirror(tally, verdict);
  }
  return verdict;
}
