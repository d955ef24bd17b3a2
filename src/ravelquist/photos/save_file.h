#pragma once
// Reading a camera save image from disk.
#include <string>
#include <vector>

struct SaveFile {
  std::vector<unsigned char> bytes;  // CAMERA_SAVE_SIZE of them when `error` is empty
  std::string error;                 // why it is not a camera save, as a whole sentence
};

// Reads `path` if it is a regular file (or a link to one) of exactly the
// size of a camera save.
SaveFile read_camera_save(const std::string &path);
