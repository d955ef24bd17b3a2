/*
 * Turns a ROM image and an optional save file into a Cartridge, and computes the two checksums of
 * a header. load_cartridge checks the image's length first, because the header readers index it
 * without a bounds check of their own. The type and RAM codes from the header then fix the size to
 * which the saved bytes are cut or filled up.
 */
#include "simulator/cartridge.h"

#include <algorithm>
#include <stdexcept>

#include "simulator/file_io.h"

namespace sim {

namespace {
constexpr std::uint8_t kErased = 0xFF;  // what RAM holds before any save
constexpr std::uint8_t kCgbFlag = 0x80;
constexpr int kMbc2 = 5;
constexpr int kMbc2Battery = 6;
constexpr std::size_t kMbc2Ram = 512;  // 512 nibbles, inside the controller
}  // namespace

const std::uint8_t kLogo[kLogoSize] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

std::string header_title(const Bytes &rom) {
  // The search stops at 0x143 when the flag's top bit is set, leaving 15 title bytes, and at 0x144
  // otherwise, leaving 16. A title without a NUL fills that whole range.
  std::size_t end = (rom[kCgbFlagAt] & kCgbFlag) != 0 ? kCgbFlagAt : kCgbFlagAt + 1;
  auto first = rom.begin() + kTitleAt;
  return std::string(first, std::find(first, rom.begin() + end, 0));
}

HeaderFields read_header(const Bytes &rom) {
  return {header_title(rom), rom[kTypeAt], rom[kRomCodeAt], rom[kRamCodeAt]};
}

std::size_t save_ram_size(int type, int ram_code) {
  switch (ram_code) {
    case 0:
      return type == kMbc2 || type == kMbc2Battery ? kMbc2Ram : 0;
    case 1:
      return 2048;
    case 2:
      return 8192;
    case 3:
      return 32768;
    case 4:
      return 131072;
    case 5:
      return 65536;
    default:
      return 0;
  }
}

Bytes fit_save(const std::optional<Bytes> &file, std::size_t size) {
  Bytes ram(size, kErased);
  if (file) std::copy_n(file->begin(), std::min(size, file->size()), ram.begin());
  return ram;
}

std::uint8_t header_checksum(const Bytes &rom) {
  std::uint8_t sum = 0;
  // Unsigned wraparound is part of the sum: 25 zero bytes from 0x134 to 0x14C give 0 - 25, kept as
  // 0xE7.
  for (std::size_t at = kTitleAt; at < kHeaderChecksumAt; ++at) sum = sum - rom[at] - 1;
  return sum;
}

std::uint16_t global_checksum(const Bytes &rom) {
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < rom.size(); ++at) {
    // Leaves out the sum's own two bytes, so the result is the same whether or not they are filled
    // in.
    if (at != kGlobalChecksumAt && at != kGlobalChecksumAt + 1) sum += rom[at];
  }
  return sum;
}

Cartridge load_cartridge(const std::string &rom_path, const std::optional<std::string> &sav_path,
                         const std::optional<std::string> &title) {
  Cartridge cartridge;
  cartridge.rom = read_file(rom_path);
  if (cartridge.rom.size() < kHeaderEnd) {
    throw std::runtime_error(rom_path + " is too short to hold a cartridge header");
  }
  cartridge.header = read_header(cartridge.rom);
  // Replaces only the reported title; the bytes in rom keep theirs.
  if (title) cartridge.header.title = *title;
  std::optional<Bytes> saved;
  if (sav_path) saved = read_file_if_present(*sav_path);
  cartridge.ram = fit_save(saved, save_ram_size(cartridge.header.type, cartridge.header.ram_code));
  return cartridge;
}

}  // namespace sim
