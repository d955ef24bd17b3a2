#include "ravelquist/photos/save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ravelquist/photos/camera_save.h"

namespace fs = std::filesystem;

SaveFile read_camera_save(const std::string &path) {
  SaveFile save;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    save.error = "Can not read " + path + ": " + error.message() + ".";
    return save;
  }
  // A pipe or a device would block or never end.
  if (!fs::is_regular_file(status)) {
    save.error = "Can not read " + path + ": it is not a file.";
    return save;
  }
  errno = 0;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    save.error = "Can not read " + path + ": " + std::strerror(errno != 0 ? errno : EIO) + ".";
    return save;
  }
  // One byte more than a camera save holds tells a longer file.
  save.bytes.resize(CAMERA_SAVE_SIZE + 1);
  errno = 0;
  const size_t got = std::fread(save.bytes.data(), 1, save.bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int reason = errno != 0 ? errno : EIO;
  std::fclose(file);
  if (failed) {
    save.error = "Can not read " + path + ": " + std::strerror(reason) + ".";
  } else if (got != CAMERA_SAVE_SIZE) {
    const uintmax_t size = got > CAMERA_SAVE_SIZE ? fs::file_size(path, error) : got;
    save.error = path + " holds " + std::to_string(error ? got : size) +
                 " bytes, but a Game Boy Camera save holds 131072: it is another cartridge's "
                 "save, or not all of one.";
  }
  save.bytes.resize(save.error.empty() ? CAMERA_SAVE_SIZE : 0);
  return save;
}
