#pragma once
// photos/: a Game Boy Camera's save turned into pictures. Nothing here
// prints or exits; `ravelquist photos` (commands/photos_command) and the
// menu say what these results mean.
//
// This header: the camera's save RAM, thirty photo slots and the list that
// says which of them are in the album, and in what order. It reads a save
// image already in memory and touches no file.
#include <cstddef>
#include <string>
#include <vector>

constexpr size_t CAMERA_SAVE_SIZE = 131072;
constexpr int CAMERA_SLOTS = 30;
constexpr int PHOTO_WIDTH = 128;
constexpr int PHOTO_HEIGHT = 112;

// One colour (0 lightest to 3 darkest) per pixel, row by row from the top left.
using PhotoPixels = std::vector<unsigned char>;

struct SlotPhoto {
  int slot = 0;  // 1 to 30, as users count them
  PhotoPixels pixels;
};

// What a save holds. A slot that cannot be placed in the album (its state
// byte is no album number, or shares its number with another slot) is listed
// in `unplaced` with a sentence in `problems` that names it.
struct CameraAlbum {
  std::vector<SlotPhoto> photos;    // the album, in its own order
  std::vector<SlotPhoto> deleted;   // marked unused, but their image is not blank
  std::vector<SlotPhoto> unplaced;  // their image is not blank; slot order
  std::vector<std::string> problems;
  bool copies_differ = false;  // the second copy of the list is not the first's
};

// `save` must hold CAMERA_SAVE_SIZE bytes. The first copy of the list counts.
CameraAlbum read_camera_album(const std::vector<unsigned char> &save);

// The slot's image (slot 1 to 30), decoded from its tiles.
PhotoPixels decode_slot(const std::vector<unsigned char> &save, int slot);
