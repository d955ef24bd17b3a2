/*
 * Reads a camera save whole and accepts it by its size alone; the contents are not looked at. Each
 * failure becomes a sentence in `error`, and `bytes` is then left empty.
 */
#include "ravelquist/photos/save_file.h"

#include <cstdint>

#include "host/files.h"
#include "ravelquist/photos/camera_save.h"

SaveFile read_camera_save(const std::string &path) {
  SaveFile save;
  // A pipe or a device would block or never end.
  const FileRead file = read_regular_file(path, CAMERA_SAVE_SIZE);
  switch (file.outcome) {
    case FileResult::done:
    // No error yet: the size check below words it, with the actual size.
    case FileResult::too_large: break;
    case FileResult::not_a_file:
      save.error = "Can not read " + path + ": it is not a file.";
      break;
    default: save.error = "Can not read " + path + ": " + file.reason + "."; break;
  }
  if (!save.error.empty()) return save;
  const bool larger = file.outcome == FileResult::too_large;
  // For a file over the limit the size comes from the read's own report, not from the bytes.
  const std::uint64_t size = larger ? file.size : file.bytes.size();
  if (larger || size != CAMERA_SAVE_SIZE) {
    save.error = path + " holds " + std::to_string(size) +
                 " bytes, but a Game Boy Camera save holds 131072: it is another cartridge's "
                 "save, or not all of one.";
    return save;
  }
  save.bytes.assign(file.bytes.begin(), file.bytes.end());
  return save;
}
