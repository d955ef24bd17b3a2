#include "ravelquist/images/image_name.h"

#include <cstring>

#include "ravelquist/link/protocol.h"
#include "ravelquist/text/shown_text.h"

namespace {

// Path syntax anywhere, characters Windows refuses in names, and control
// characters; with `ascii_only`, anything outside printable ASCII too.
bool unsafe_in_name(unsigned char c, bool ascii_only) {
  return c < 0x20 || c == 0x7F || (ascii_only && c > 0x7F) ||
         std::strchr("/\\:*?\"<>|", c) != nullptr;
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

// `name` with every character that is unsafe in a name as "_", and a name
// that Windows keeps for a device made into a file's.
std::string plain_name(std::string name, bool ascii_only) {
  for (char &c : name) {
    if (unsafe_in_name(static_cast<unsigned char>(c), ascii_only)) c = '_';
  }
  if (reserved_on_windows(name)) name.insert(0, "_");
  return name;
}

}  // namespace

std::string image_stem(const std::string &game_title) {
  return plain_name(game_title.substr(0, protocol::IMAGE_STEM_LIMIT), true);
}

std::string listed_file_name(const std::string &rom_name) {
  std::string name = plain_name(valid_utf8(rom_name), false);
  // Windows drops dots and spaces at a name's end, and "." and ".." are the
  // folders themselves.
  for (size_t at = name.size(); at > 0 && (name[at - 1] == '.' || name[at - 1] == ' '); --at) {
    name[at - 1] = '_';
  }
  return name;
}

std::string image_file_name(const std::string &game_title, const char *extension) {
  return image_stem(game_title) + extension;
}
