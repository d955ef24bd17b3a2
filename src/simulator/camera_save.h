#pragma once
// A Game Boy Camera cartridge for the simulator: a small ROM with the
// camera's header, and a save RAM that holds a few generated photos, some
// of them in the album out of slot order and one deleted but still there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/cartridge.h"

namespace sim {

constexpr int kPhotoWidth = 128;
constexpr int kPhotoHeight = 112;
constexpr std::size_t kCameraSaveSize = 131072;
constexpr int kCameraSlots = 30;

// One colour per pixel, 0 (lightest) to 3, row by row from the top left.
using PhotoImage = std::vector<std::uint8_t>;

struct CameraShot {
  int slot;          // 1 to 30
  int album_number;  // 1 on; 0 for a deleted photo
  PhotoImage image;
};

// The photos the save holds: the album's in album order, then the deleted one.
const std::vector<CameraShot> &camera_shots();

// The 2-bit tile form of an image, 0xE00 bytes.
Bytes photo_tiles(const PhotoImage &image);

// The save RAM with camera_shots() in it.
Bytes make_camera_save();

// The camera's cartridge; its save RAM is `sav_path`'s file when there is
// one (kept there after an upload), else make_camera_save().
Cartridge camera_cartridge(const std::optional<std::string> &sav_path,
                           const std::optional<std::string> &title);

}  // namespace sim
