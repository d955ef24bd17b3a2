/*
 * Turns the text of list fields into numbers and bytes, and holds the rules on which sets are kept
 * and which status marks a bad dump. take_rom_field picks a strict parser by the field's name;
 * text that does not parse as a whole yields a reason that quotes it.
 */
#include "ravelquist/known_good/known_good_list.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 2 * N hex digits, read as N bytes in order.
template <size_t N>
std::optional<std::array<std::uint8_t, N>> parse_hex_bytes(std::string_view text) {
  // Checked first, so that the reads at 2 * i and 2 * i + 1 stay inside the text.
  if (text.size() != 2 * N) return std::nullopt;
  std::array<std::uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the high half: "a5" gives 10 * 16 + 5 = 165.
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

std::optional<std::uint64_t> parse_size(std::string_view text) {
  // Nineteen digits reach at most 9999999999999999999, which still fits in 64 bits, so the sum
  // below cannot wrap. Leading zeros count towards the nineteen.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<std::uint32_t> parse_crc32(std::string_view text) {
  const auto bytes = parse_hex_bytes<4>(text);
  if (!bytes) return std::nullopt;
  return std::uint32_t{(*bytes)[0]} << 24 | std::uint32_t{(*bytes)[1]} << 16 |
         std::uint32_t{(*bytes)[2]} << 8 | std::uint32_t{(*bytes)[3]};
}

std::optional<std::array<std::uint8_t, 20>> parse_sha1(std::string_view text) {
  return parse_hex_bytes<20>(text);
}

}  // namespace

bool keeps_set(std::string_view set_name) {
  // The match is case-sensitive: "Nintendo - Game Boy Color" is kept, "Nintendo - Game Boy
  // Advance" is not.
  return set_name.empty() || (set_name.find("Game Boy") != std::string_view::npos &&
                              set_name.find("Advance") == std::string_view::npos);
}

std::string take_rom_field(KnownGoodEntry &entry, std::string_view field, std::string_view value) {
  const char *problem = nullptr;
  if (field == "size") {
    const auto size = parse_size(value);
    if (size) entry.size = *size;
    if (!size) problem = "is not a whole number";
  } else if (field == "crc") {
    const auto crc = parse_crc32(value);
    if (crc) entry.crc32 = *crc;
    if (!crc) problem = "is not 8 hex digits";
  } else if (field == "sha1") {
    // A failed parse leaves sha1 empty, just as for an entry that has none; only the returned
    // reason tells them apart.
    entry.sha1 = parse_sha1(value);
    if (!entry.sha1) problem = "is not 40 hex digits";
  }
  // A field of any other name also ends here and is accepted unread.
  if (problem == nullptr) return "";
  return "the " + std::string(field) + " \"" + std::string(value) + "\" " + problem;
}

bool is_bad_dump_status(std::string_view status) { return status == "baddump"; }

std::string too_deep_reason() {
  return "it nests more than " + std::to_string(DEEPEST_NESTING) + " levels deep";
}
