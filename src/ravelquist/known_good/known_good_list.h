#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One ROM of a known-good list, as the lists describe it.
struct KnownGoodEntry {
  std::string game;
  std::string rom;  // the rom's own name in the list, its file name: "Tetris (World) (Rev 1).gb"
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  std::optional<std::array<std::uint8_t, 20>> sha1;
  bool bad_dump = false;
};

// Where and why a list could not be used; line 0 when no line is to blame.
struct ListError {
  int line = 0;
  std::string reason;
};

// What a parser makes of a whole list: its entries or the first fault.
struct ParsedList {
  std::vector<KnownGoodEntry> entries;
  std::string set_name;  // as its header names it: "Nintendo - Game Boy"; empty when it names none
  std::optional<ListError> error;
};

// Both formats nest (a game holds roms); real lists go three or four levels
// deep. A list nested deeper than this is refused, so that neither reading
// it nor freeing it can run out of stack.
constexpr int DEEPEST_NESTING = 64;
std::string too_deep_reason();

// Entries are found by size and CRC32.
using LookupKey = std::pair<std::uint64_t, std::uint32_t>;
inline LookupKey lookup_key(const KnownGoodEntry &entry) { return {entry.size, entry.crc32}; }

// A list that loaded, named as the user knows it.
struct KnownGoodList {
  std::string file;
  std::vector<KnownGoodEntry> entries;  // ordered by size, then CRC32
  std::string set_name{};  // as its header names it
};

// Lists may carry other systems' sets beside the Game Boy and Game Boy Color
// ones; a list that names no set is kept whole.
bool keeps_set(std::string_view set_name);

// The fields both list formats share. Reads a rom's "size", "crc" or
// "sha1" `value` into `entry`; the reason it is malformed, or "" when it
// is fine.
std::string take_rom_field(KnownGoodEntry &entry, std::string_view field, std::string_view value);
bool is_bad_dump_status(std::string_view status);
