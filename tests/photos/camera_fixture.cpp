/*
 * Builds camera saves in memory for the tests: a save starts as 131072 bytes with both lists of
 * slots set to 0xFF, and chained calls then overwrite parts of that one buffer. Slots count from
 * 1, so slot 1's image starts at 0x2000 and slot 30's at 0x1F000, whose 0x1000 bytes end the save.
 * A cut belongs last in a chain, as the other calls write at fixed offsets.
 */
#include "camera_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr size_t kSlotsAt = 0x2000;
constexpr size_t kSlotSize = 0x1000;
constexpr size_t kImageSize = 0xE00;
constexpr size_t kListAt = 0x11B2;
constexpr size_t kListCopyAt = 0x11D7;
}  // namespace

CameraSaveBytes::CameraSaveBytes() : bytes_(131072, 0) {
  std::fill_n(bytes_.begin() + kListAt, 30, 0xFF);
  std::fill_n(bytes_.begin() + kListCopyAt, 30, 0xFF);
}

CameraSaveBytes CameraSaveBytes::simulators() {
  CameraSaveBytes save;
  save.bytes_ = sim::make_camera_save();
  return save;
}

CameraSaveBytes &CameraSaveBytes::mark(int slot, std::uint8_t value) {
  bytes_.at(kListAt + slot - 1) = value;
  return mark_copy(slot, value);
}

CameraSaveBytes &CameraSaveBytes::mark_copy(int slot, std::uint8_t value) {
  bytes_.at(kListCopyAt + slot - 1) = value;
  return *this;
}

CameraSaveBytes &CameraSaveBytes::image(int slot, const sim::PhotoImage &image) {
  const sim::Bytes tiles = sim::photo_tiles(image);
  std::copy(tiles.begin(), tiles.end(), bytes_.begin() + kSlotsAt + (slot - 1) * kSlotSize);
  return *this;
}

CameraSaveBytes &CameraSaveBytes::fill(int slot, std::uint8_t value) {
  std::fill_n(bytes_.begin() + kSlotsAt + (slot - 1) * kSlotSize, kImageSize, value);
  return *this;
}

CameraSaveBytes &CameraSaveBytes::cut(size_t size) {
  bytes_.resize(size);
  return *this;
}

// Seed 2 gives x / 4 + y * 2 / 5 + 2, modulo 4: the pixel at (4, 5) is 1 + 2 + 2 = 5, so colour 1.
sim::PhotoImage test_photo(int seed) {
  sim::PhotoImage photo(128 * 112);
  for (int y = 0; y < 112; ++y) {
    for (int x = 0; x < 128; ++x) {
      photo[y * 128 + x] = static_cast<std::uint8_t>((x / (seed % 7 + 2) + y * seed / 5 + seed) % 4);
    }
  }
  return photo;
}

const sim::CameraShot &shot_in_slot(int slot) {
  for (const sim::CameraShot &shot : sim::camera_shots()) {
    if (shot.slot == slot) return shot;
  }
  throw std::logic_error("the simulator has no photo in slot " + std::to_string(slot));
}
