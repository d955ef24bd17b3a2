#include "ravelquist/link/header_tables.h"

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

bool is_mbc1(int cartridge_type) { return cartridge_type >= 1 && cartridge_type <= 3; }

}  // namespace

const char *cartridge_type_name(int cartridge_type) {
  constexpr int count = sizeof type_names / sizeof type_names[0];
  if (cartridge_type < 0 || cartridge_type >= count || type_names[cartridge_type] == nullptr) {
    return not_found;
  }
  return type_names[cartridge_type];
}

const char *rom_size_text(int rom_code, int cartridge_type) {
  switch (rom_code) {
    case 0: return "32KByte (no ROM banking)";
    case 1: return "64KByte (4 banks)";
    case 2: return "128KByte (8 banks)";
    case 3: return "256KByte (16 banks)";
    case 4: return "512KByte (32 banks)";
    case 5: return is_mbc1(cartridge_type) ? "1MByte (63 banks)" : "1MByte (64 banks)";
    case 6: return is_mbc1(cartridge_type) ? "2MByte (125 banks)" : "2MByte (128 banks)";
    case 7: return "4MByte (256 banks)";
    case 82: return "1.1MByte (72 banks)";
    case 83: return "1.2MByte (80 banks)";
    case 84: return "1.5MByte (96 banks)";
    default: return not_found;
  }
}

const char *ram_size_text(int ram_code, int cartridge_type) {
  switch (ram_code) {
    case 0: return cartridge_type == 6 ? "512 bytes (nibbles)" : "None";
    case 1: return "2 KBytes";
    case 2: return "8 KBytes";
    case 3: return "32 KBytes (4 banks of 8Kbytes)";
    default: return not_found;
  }
}
