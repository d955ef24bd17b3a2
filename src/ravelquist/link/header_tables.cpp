/*
 * Turns the header's numeric codes into text at two levels. The three display functions answer
 * with not_found for a code they cannot name; the three full-name functions build on them and fall
 * back to the beyond_display tables, giving nullptr when those have no row either. Both levels
 * hand out pointers to string literals, so callers free nothing.
 */
#include "ravelquist/link/header_tables.h"

#include <cstddef>

#include "ravelquist/link/protocol.h"

namespace {

// full_name compares this pointer, not its characters, so the display functions must return this
// very pointer and not a second "Not found" literal.
const char *const not_found = "Not found";
const char *const built_in_ram = "512 bytes (nibbles)";

// Indexed by code; nullptr marks a code without a name.
const char *const type_names[] = {
    "ROM ONLY",
    "MBC1",
    "MBC1+RAM",
    "MBC1+RAM+BATTERY",
    nullptr,
    "MBC2",
    "MBC2+BATTERY",
    nullptr,
    "ROM+RAM",
    "ROM+RAM+BATTERY",
    nullptr,
    "MMM01",
    "MMM01+RAM",
    "MMM01+RAM+BATTERY",
    nullptr,
    "MBC3+TIMER+BATTERY",
    "MBC3+TIMER+RAM+BATTERY",
    "MBC3",
    "MBC3+RAM",
    "MBC3+RAM+BATTERY",
    nullptr,
    "MBC4",
    "MBC4+RAM",
    "MBC4+RAM+BATTERY",
    nullptr,
    "MBC5",
    "MBC5+RAM",
    "MBC5+RAM+BATTERY",
    "MBC5+RUMBLE",
    "MBC5+RUMBLE+RAM",
    "MBC5+RUMBLE+RAM+BATTERY",
};

// Codes real cartridges use that the display's tables leave "Not found".
struct CodeName {
  int code;
  const char *name;
};

const CodeName types_beyond_display[] = {
    {0x20, "MBC6"},          {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY"},
    {0xFC, "POCKET CAMERA"}, {0xFD, "BANDAI TAMA5"},
    {0xFE, "HuC3"},          {0xFF, "HuC1+RAM+BATTERY"},
};
const CodeName rom_sizes_beyond_display[] = {{8, "8MByte (512 banks)"}};
const CodeName ram_sizes_beyond_display[] = {
    {4, "128 KBytes (16 banks of 8Kbytes)"},
    {5, "64 KBytes (8 banks of 8Kbytes)"},
};

// The display's text, else the name beyond it. The display's functions
// return `not_found` itself for a code they do not name.
template <size_t count>
const char *full_name(const char *display_text, const CodeName (&beyond)[count], int code) {
  if (display_text != not_found) return display_text;
  for (const CodeName &row : beyond) {
    if (row.code == code) return row.name;
  }
  return nullptr;
}

}  // namespace

const char *cartridge_type_name(int cartridge_type) {
  constexpr int count = sizeof type_names / sizeof type_names[0];
  // The table ends at code 30, so 0x20 (32) fails the range test and 4 fails on its nullptr; both
  // come out as not_found.
  if (cartridge_type < 0 || cartridge_type >= count || type_names[cartridge_type] == nullptr) {
    return not_found;
  }
  return type_names[cartridge_type];
}

const char *rom_size_text(int rom_code, int cartridge_type) {
  const protocol::SizeCode *size = protocol::find_rom_size(rom_code);
  if (size == nullptr || size->text == nullptr) return not_found;
  // Code 5 with type 1 gives "1MByte (63 banks)", with type 25 "1MByte (64 banks)".
  if (size->mbc1_text != nullptr && protocol::is_mbc1(cartridge_type)) return size->mbc1_text;
  return size->text;
}

const char *ram_size_text(int ram_code, int cartridge_type) {
  const protocol::SizeCode *size = protocol::find_ram_size(ram_code);
  if (size == nullptr || size->text == nullptr) return not_found;
  // The display gives the built-in RAM's text to type 6 alone.
  if (ram_code == 0 && cartridge_type == 6) return built_in_ram;
  return size->text;
}

const char *cartridge_type_full_name(int cartridge_type) {
  return full_name(cartridge_type_name(cartridge_type), types_beyond_display, cartridge_type);
}

// ROM code 8 has a size row without text, so the display gives not_found and the table supplies
// "8MByte (512 banks)"; code 9 has neither and gives nullptr.
const char *rom_size_full_name(int rom_code, int cartridge_type) {
  return full_name(rom_size_text(rom_code, cartridge_type), rom_sizes_beyond_display, rom_code);
}

const char *ram_size_full_name(int ram_code, int cartridge_type) {
  // Tested first because code 0 with type 5 reads "None" on the display, which full_name would
  // accept as a proper name.
  if (ram_code == 0 && protocol::has_built_in_ram(cartridge_type)) {
    return built_in_ram;
  }
  return full_name(ram_size_text(ram_code, cartridge_type), ram_sizes_beyond_display, ram_code);
}
