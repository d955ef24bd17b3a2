#include "ravelquist/shown_text.h"

std::string shown(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    // U+0080 to U+009F, written 0xC2 0x80-0x9F, are controls too (CSI among them).
    const bool c1_control = c == 0xC2 && at + 1 < text.size() &&
                            static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c1_control) ++at;
    result += c < 0x20 || c == 0x7F || c1_control ? '?' : static_cast<char>(c);
  }
  return result;
}
