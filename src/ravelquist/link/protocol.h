#pragma once
// What the program and the cartridge reader agree on, in one place: the
// command words, every wait, the capacities and the header's size codes.
// Nothing here talks to the line; the header query, the dumps, the upload
// and the read-back take their numbers from here.
#include <cstddef>
#include <optional>

#include "rs232/rs232.h"

namespace protocol {

// The commands, each a word and a line feed.
constexpr const char *HEADER = "HEADER\n";
constexpr const char *READ_ROM = "READROM\n";
constexpr const char *READ_RAM = "READRAM\n";
constexpr const char *WRITE_RAM = "WRITERAM\n";
// What the reader sends when it wants no more of an upload.
constexpr const char *UPLOAD_END = "END";

// The line's speed, and what one byte takes on it: a start bit, 8 data bits
// and a stop bit.
constexpr int LINE_BAUD = 57600;
constexpr int BITS_PER_BYTE = 10;

// Waits, in milliseconds.
constexpr int HEADER_PAUSE_MS = 2000;    // before each header query
constexpr int AFTER_COMMAND_MS = 500;    // after a dump or upload command
constexpr int HEADER_POLL_MS = 100;      // between the polls for the header reply
constexpr int HEADER_POLLS = 10;         // the reply's window: ten polls, nine pauses
constexpr int DUMP_POLL_MS = 100;        // between the polls of a dump
constexpr int STALE_POLL_MS = 100;       // between the polls that drop stale input
constexpr int UPLOAD_BYTE_MS = 1;        // after each byte of an upload's answer
constexpr int UPLOAD_BLOCK_MS = 20;      // after each answer
constexpr int FIRST_BYTE_PATIENCE_MS = 2000;  // a slow reader may start a dump this late
// A request may come this long after the answer, through a USB adapter's
// latency timer and a slow reader; a held "E" or "EN" followed by this much
// quiet is the end.
constexpr int REQUEST_SILENCE_MS = 500;
// A dump short of its announced size ends only after this much quiet, and
// after it the line must be this quiet before the next command.
constexpr int SHORT_DUMP_SILENCE_MS = 1000;
constexpr int QUICK_POLL_MS = 5;  // the step of the polls that wait for a byte
// Stale input: after a second of it the user is told; after 10 s the reader
// will not stop on its own.
constexpr int STALE_NOTICE_MS = 1000;
constexpr int STALE_LIMIT_MS = 10000;

// Capacities.
constexpr int POLL_CAPACITY = RS232_POLL_LIMIT - 1;  // bytes asked of one poll: 4095
constexpr std::size_t HEADER_TEXT_LIMIT = 63;  // header reply kept; the rest is dropped
constexpr std::size_t GAME_TITLE_LIMIT = 30;   // title kept from the reply's first line
constexpr std::size_t IMAGE_STEM_LIMIT = 20;   // title characters in an image's name
constexpr std::size_t DATA_BLOCK = 64;         // one answer of an upload
// More than any cartridge holds: a reader that sends or asks for more is
// babbling.
constexpr long long DUMP_CAP = 8LL * 1024 * 1024;
constexpr long long UPLOAD_CAP = 8LL * 1024 * 1024;
// No cartridge holds more save RAM: a larger file is not a save.
constexpr long long SAVE_FILE_CAP = 8LL * 1024 * 1024;

// One size code of the cartridge header, in the header's own numbering:
// the bytes it stands for and the header display's text for it.
struct SizeCode {
  int code;
  long long bytes;
  const char *text;       // nullptr: the display says "Not found"
  const char *mbc1_text;  // MBC1's own text where its bank count differs, else nullptr
  long long mbc1_bytes;   // the size without the banks MBC1 cannot reach, else 0
};

// The row of a ROM or RAM size code; nullptr for a code no cartridge uses.
const SizeCode *find_rom_size(int rom_code);
const SizeCode *find_ram_size(int ram_code);

// MBC2 (types 5 and 6) has 512 half-bytes of RAM built in and announces RAM
// code 0.
constexpr bool has_built_in_ram(int cartridge_type) {
  return cartridge_type == 5 || cartridge_type == 6;
}
constexpr long long BUILT_IN_RAM = 512;
// Types 1 to 3 are MBC1, which cannot reach banks 0x20, 0x40 and 0x60, so a
// reader may leave them out of a 1 or 2 MiB ROM.
constexpr bool is_mbc1(int cartridge_type) { return cartridge_type >= 1 && cartridge_type <= 3; }
// Types 15 and 16 are MBC3 with its clock (MBC3+TIMER...).
constexpr bool has_timer(int cartridge_type) {
  return cartridge_type == 15 || cartridge_type == 16;
}
constexpr long long ROM_BANK = 16384;

}  // namespace protocol
