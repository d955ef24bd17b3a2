#pragma once
// Texts for the numeric codes of the cartridge header, as the reader sends
// them. Unknown codes give "Not found".

const char *cartridge_type_name(int cartridge_type);
const char *rom_size_text(int rom_code, int cartridge_type);
const char *ram_size_text(int ram_code, int cartridge_type);
