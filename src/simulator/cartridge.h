#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "simulator/bytes.h"

namespace sim {

// Offsets in the Game Boy cartridge header.
constexpr std::size_t kLogoAt = 0x104;
constexpr std::size_t kLogoSize = 48;
constexpr std::size_t kTitleAt = 0x134;
constexpr std::size_t kCgbFlagAt = 0x143;
constexpr std::size_t kTypeAt = 0x147;
constexpr std::size_t kRomCodeAt = 0x148;
constexpr std::size_t kRamCodeAt = 0x149;
constexpr std::size_t kHeaderChecksumAt = 0x14D;
constexpr std::size_t kGlobalChecksumAt = 0x14E;
constexpr std::size_t kHeaderEnd = 0x150;

// The logo every cartridge carries at kLogoAt, which the console compares
// before it starts a game.
extern const std::uint8_t kLogo[kLogoSize];

// What the reader reports for HEADER.
struct HeaderFields {
  std::string title;
  int type = 0;
  int rom_code = 0;
  int ram_code = 0;
};

struct Cartridge {
  Bytes rom;
  HeaderFields header;
  Bytes ram;  // the save RAM, sized from the header
};

// The title bytes up to the first NUL; a set CGB flag takes the last byte.
std::string header_title(const Bytes &rom);

// Fields of an image at least kHeaderEnd bytes long.
HeaderFields read_header(const Bytes &rom);

// Bytes of save RAM a cartridge has; unknown codes have none.
std::size_t save_ram_size(int type, int ram_code);

// The save RAM as the file leaves it: missing or short files read as 0xFF
// beyond their end.
Bytes fit_save(const std::optional<Bytes> &file, std::size_t size);

std::uint8_t header_checksum(const Bytes &rom);
std::uint16_t global_checksum(const Bytes &rom);

// Throws std::runtime_error when the image cannot be used.
Cartridge load_cartridge(const std::string &rom_path, const std::optional<std::string> &sav_path,
                         const std::optional<std::string> &title);

}  // namespace sim
