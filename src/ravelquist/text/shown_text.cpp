/*
 * Two filters turn foreign text into text fit to print or store. shown goes byte by byte and
 * replaces control characters; valid_utf8 goes sequence by sequence, and sequence_length tells it
 * what to copy whole. Neither result is ever longer than its input, so one reserve is enough.
 */
#include "ravelquist/text/shown_text.h"

namespace {

// The length of the well-formed UTF-8 sequence `text` starts with, or 0:
// no overlong forms, no surrogates, nothing past U+10FFFF.
size_t sequence_length(std::string_view text) {
  // Needs non-empty text, which the loop in valid_utf8 ensures.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range varies by lead: E0 9F BF would be U+07FF, which fits in two
    // bytes, so E0 starts at A0.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  }
  if (length == 0 || text.size() < length) return 0;
  for (size_t at = 1; at < length; ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < (at == 1 ? second_low : 0x80) || c > (at == 1 ? second_high : 0xBF)) return 0;
  }
  return length;
}

}  // namespace

std::string shown(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    // U+0080 to U+009F, written 0xC2 0x80-0x9F, are controls too (CSI among them).
    const bool c1_control = c == 0xC2 && at + 1 < text.size() &&
                            static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    // Skips the pair's second byte, so C2 9B gives one "?", not two.
    if (c1_control) ++at;
    result += c < 0x20 || c == 0x7F || c1_control ? '?' : static_cast<char>(c);
  }
  return result;
}

std::string valid_utf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const size_t length = sequence_length(text);
    result.append(length == 0 ? std::string_view("?") : text.substr(0, length));
    // Drops a single bad byte, so E2 41 gives "?A" and the letter survives.
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return result;
}
