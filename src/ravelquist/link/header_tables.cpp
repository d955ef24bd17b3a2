#include "ravelquist/link/header_tables.h"

#include "ravelquist/link/protocol.h"

namespace {

const char *const not_found = "Not found";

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

}  // namespace

const char *cartridge_type_name(int cartridge_type) {
  constexpr int count = sizeof type_names / sizeof type_names[0];
  if (cartridge_type < 0 || cartridge_type >= count || type_names[cartridge_type] == nullptr) {
    return not_found;
  }
  return type_names[cartridge_type];
}

const char *rom_size_text(int rom_code, int cartridge_type) {
  const protocol::SizeCode *size = protocol::find_rom_size(rom_code);
  if (size == nullptr || size->text == nullptr) return not_found;
  if (size->mbc1_text != nullptr && protocol::is_mbc1(cartridge_type)) return size->mbc1_text;
  return size->text;
}

const char *ram_size_text(int ram_code, int cartridge_type) {
  const protocol::SizeCode *size = protocol::find_ram_size(ram_code);
  if (size == nullptr || size->text == nullptr) return not_found;
  // The display gives the built-in RAM's text to type 6 alone.
  if (ram_code == 0 && cartridge_type == 6) return "512 bytes (nibbles)";
  return size->text;
}
