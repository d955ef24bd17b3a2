#include "simulator/camera_save.h"

#include <algorithm>
#include <cmath>

#include "simulator/demo_cartridge.h"
#include "simulator/file_io.h"

namespace sim {

namespace {

constexpr std::size_t kFirstSlotAt = 0x2000;
constexpr std::size_t kSlotSize = 0x1000;
constexpr std::size_t kThumbnailAt = 0xE00;  // within the slot
constexpr std::size_t kStateAt = 0x11B2;
constexpr std::size_t kStateCopyAt = 0x11D7;
constexpr std::size_t kLastSeenAt = 0x0100;  // what the viewfinder showed last
constexpr std::uint8_t kUnused = 0xFF;

using Pattern = int (*)(int x, int y);

// Each pattern differs across every tile edge and between its halves, so a
// tile out of place, a mirrored image or swapped bit planes shows.
int diagonal_bands(int x, int y) { return ((x + 2 * y) / 12) % 4; }

int rings(int x, int y) {
  const double dx = x - 40, dy = y - 50;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy) / 7) % 4;
}

int gradient_checks(int x, int y) {
  const int shade = x * 4 / kPhotoWidth;
  return ((x / 16 + y / 14) % 2) != 0 ? 3 - shade : shade;
}

int sunset(int x, int y) {
  const int dx = x - 90, dy = y - 40;
  if (dx * dx + dy * dy < 18 * 18) return 0;
  if (y > 80) return 3 - ((x + y) / 5) % 2;
  return y * 3 / 80;
}

int ripples(int x, int y) { return ((x * x / 64 + y * 3) / 9) % 4; }

int cross_hatch(int x, int y) {
  if ((x + y) % 23 < 3 || (x - y + 200) % 23 < 3) return 3;
  return (x / 8) % 3;
}

PhotoImage drawn(Pattern pattern) {
  PhotoImage image(static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight);
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      image[static_cast<std::size_t>(y) * kPhotoWidth + x] =
          static_cast<std::uint8_t>(pattern(x, y));
    }
  }
  return image;
}

// Tiles of 8 by 8, 16 to a row; each tile row is a byte of the colours'
// bit 0 and a byte of their bit 1, the leftmost pixel in bit 7. Smaller
// than the image, it is a thumbnail of it.
Bytes tiles_of(const PhotoImage &image, int width, int height) {
  const int across = width / 8;
  Bytes tiles(static_cast<std::size_t>(across) * (height / 8) * 16);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int colour = image[static_cast<std::size_t>(y * kPhotoHeight / height) * kPhotoWidth +
                               x * kPhotoWidth / width];
      const std::size_t at =
          static_cast<std::size_t>(((y / 8) * across + x / 8) * 16 + (y % 8) * 2);
      const int bit = 7 - x % 8;
      tiles[at] = static_cast<std::uint8_t>(tiles[at] | (colour & 1) << bit);
      tiles[at + 1] = static_cast<std::uint8_t>(tiles[at + 1] | (colour >> 1 & 1) << bit);
    }
  }
  return tiles;
}

}  // namespace

const std::vector<CameraShot> &camera_shots() {
  static const std::vector<CameraShot> shots = {
      {2, 1, drawn(diagonal_bands)}, {5, 2, drawn(rings)},  {1, 3, drawn(gradient_checks)},
      {9, 4, drawn(sunset)},         {6, 5, drawn(ripples)}, {3, 0, drawn(cross_hatch)},
  };
  return shots;
}

Bytes photo_tiles(const PhotoImage &image) { return tiles_of(image, kPhotoWidth, kPhotoHeight); }

Bytes make_camera_save() {
  Bytes save(kCameraSaveSize, 0);
  std::fill_n(save.begin() + kStateAt, kCameraSlots, kUnused);
  for (const CameraShot &shot : camera_shots()) {
    const std::size_t slot_at = kFirstSlotAt + static_cast<std::size_t>(shot.slot - 1) * kSlotSize;
    const Bytes tiles = photo_tiles(shot.image);
    std::copy(tiles.begin(), tiles.end(), save.begin() + slot_at);
    const Bytes thumbnail = tiles_of(shot.image, 32, 32);
    std::copy(thumbnail.begin(), thumbnail.end(), save.begin() + slot_at + kThumbnailAt);
    if (shot.album_number > 0) {
      save[kStateAt + shot.slot - 1] = static_cast<std::uint8_t>(shot.album_number - 1);
    }
  }
  std::copy_n(save.begin() + kStateAt, kCameraSlots, save.begin() + kStateCopyAt);
  const Bytes last_seen = photo_tiles(camera_shots().front().image);
  std::copy(last_seen.begin(), last_seen.end(), save.begin() + kLastSeenAt);
  return save;
}

Cartridge camera_cartridge(const std::optional<std::string> &sav_path,
                           const std::optional<std::string> &title) {
  DemoSettings settings;
  settings.title = "GAMEBOYCAMERA";
  settings.type = 252;
  settings.rom_code = 0;  // 32 KiB: a header is all the simulator needs of it
  settings.ram_code = 4;  // 128 KiB
  Cartridge cartridge;
  cartridge.rom = make_demo_image(settings);
  cartridge.header = read_header(cartridge.rom);
  if (title) cartridge.header.title = *title;
  std::optional<Bytes> saved;
  if (sav_path) saved = read_file_if_present(*sav_path);
  cartridge.ram = saved ? fit_save(saved, kCameraSaveSize) : make_camera_save();
  return cartridge;
}

}  // namespace sim
