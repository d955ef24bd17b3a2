#include "ravelquist/images/image_name.h"

#include <cstring>

#include "ravelquist/link/protocol.h"

namespace {

// Path syntax anywhere, characters Windows refuses in names, and anything
// outside printable ASCII.
bool unsafe_in_name(unsigned char c) {
  return c < 0x20 || c >= 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

// Windows opens a device, not a file, for these names, whatever follows the
// first dot: CON, PRN, AUX, NUL, COM0-9, LPT0-9.
bool reserved_on_windows(const std::string &stem) {
  std::string base = stem.substr(0, stem.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  for (char &c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

}  // namespace

std::string image_stem(const std::string &game_title) {
  std::string stem = game_title.substr(0, protocol::IMAGE_STEM_LIMIT);
  for (char &c : stem) {
    if (unsafe_in_name(static_cast<unsigned char>(c))) c = '_';
  }
  if (reserved_on_windows(stem)) stem.insert(0, "_");
  return stem;
}

std::string image_file_name(const std::string &game_title, const char *extension) {
  return image_stem(game_title) + extension;
}
