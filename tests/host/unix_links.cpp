/*
 * Fills an existing folder with a file, an empty folder and links to both, to a device and to a
 * name that is never made.
 */
#include "unix_links.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void make_unix_links(const char *folder) {
  const fs::path at = fs::u8path(folder);
  std::ofstream(at / kBehindLinks, std::ios::binary) << kBehindLinksText;
  fs::create_directory(at / kLinkedFolder);
  fs::create_symlink(kBehindLinks, at / kLinkToFile);
  fs::create_directory_symlink(kLinkedFolder, at / kLinkToFolder);
  fs::create_symlink("/dev/null", at / kLinkToDevice);
  fs::create_symlink(kNowhere, at / kDanglingLink);
}
