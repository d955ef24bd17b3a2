#pragma once
// Where a ROM image's cartridge header keeps what it holds.
#include <cstddef>

namespace rom_header {

// The logo a Game Boy compares before it starts a game; the header
// checksum leaves it out.
constexpr size_t LOGO_AT = 0x104;
constexpr size_t LOGO_SIZE = 48;
constexpr size_t TITLE_AT = 0x134;
constexpr size_t CGB_FLAG_AT = 0x143;  // a colour game's last title byte
constexpr size_t NEW_LICENSEE_AT = 0x144;
constexpr size_t SGB_FLAG_AT = 0x146;
constexpr size_t CARTRIDGE_TYPE_AT = 0x147;
constexpr size_t ROM_SIZE_AT = 0x148;
constexpr size_t RAM_SIZE_AT = 0x149;
constexpr size_t DESTINATION_AT = 0x14A;
constexpr size_t OLD_LICENSEE_AT = 0x14B;
constexpr size_t VERSION_AT = 0x14C;
constexpr size_t HEADER_CHECKSUM_AT = 0x14D;
constexpr size_t GLOBAL_CHECKSUM_AT = 0x14E;  // two bytes, high first

}  // namespace rom_header
