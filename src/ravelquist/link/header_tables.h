#pragma once
// Texts for the numeric codes of the cartridge header, as the reader sends
// them. Unknown codes give "Not found".

const char *cartridge_type_name(int cartridge_type);
const char *rom_size_text(int rom_code, int cartridge_type);
const char *ram_size_text(int ram_code, int cartridge_type);

// The full names, for JSON and reports: the display's text where it knows the
// code, else the name the code has on real cartridges (the Pocket Camera,
// MBC6, MBC7, HuC1, HuC3, TAMA5; 8 MiB of ROM; 64 and 128 KiB of RAM).
// nullptr for a code no cartridge uses. Unlike the display, MBC2's built-in
// RAM is named for both of its types.
const char *cartridge_type_full_name(int cartridge_type);
const char *rom_size_full_name(int rom_code, int cartridge_type);
const char *ram_size_full_name(int ram_code, int cartridge_type);
