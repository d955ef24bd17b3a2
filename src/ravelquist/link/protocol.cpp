/*
 * Holds the ROM and RAM size codes as fixed tables and looks rows up by code. Callers get a
 * pointer into a table, valid for the whole run, or nullptr for a code without a row.
 */
#include "ravelquist/link/protocol.h"

namespace protocol {
namespace {

// Codes 8 (ROM) and 4 and 5 (RAM) are real sizes that the header display
// does not name.
constexpr SizeCode rom_sizes[] = {
    {0, 32768, "32KByte (no ROM banking)", nullptr, 0},
    {1, 65536, "64KByte (4 banks)", nullptr, 0},
    {2, 131072, "128KByte (8 banks)", nullptr, 0},
    {3, 262144, "256KByte (16 banks)", nullptr, 0},
    {4, 524288, "512KByte (32 banks)", nullptr, 0},
    {5, 1048576, "1MByte (64 banks)", "1MByte (63 banks)", 63 * ROM_BANK},
    {6, 2097152, "2MByte (128 banks)", "2MByte (125 banks)", 125 * ROM_BANK},
    {7, 4194304, "4MByte (256 banks)", nullptr, 0},
    {8, 8388608, nullptr, nullptr, 0},
    {82, 72 * ROM_BANK, "1.1MByte (72 banks)", nullptr, 0},
    {83, 80 * ROM_BANK, "1.2MByte (80 banks)", nullptr, 0},
    {84, 96 * ROM_BANK, "1.5MByte (96 banks)", nullptr, 0},
};

// Rows follow the code, not the size: code 5 is 65536 bytes, half of code 4.
constexpr SizeCode ram_sizes[] = {
    {0, 0, "None", nullptr, 0},
    {1, 2048, "2 KBytes", nullptr, 0},
    {2, 8192, "8 KBytes", nullptr, 0},
    {3, 32768, "32 KBytes (4 banks of 8Kbytes)", nullptr, 0},
    {4, 131072, nullptr, nullptr, 0},
    {5, 65536, nullptr, nullptr, 0},
};

// Searches by the code field because codes are not positions: ROM codes jump from 8 to 82, which
// sits at index 9.
template <size_t count>
const SizeCode *find(const SizeCode (&table)[count], int code) {
  for (const SizeCode &row : table) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

const SizeCode *find_rom_size(int rom_code) { return find(rom_sizes, rom_code); }
const SizeCode *find_ram_size(int ram_code) { return find(ram_sizes, ram_code); }

}  // namespace protocol
