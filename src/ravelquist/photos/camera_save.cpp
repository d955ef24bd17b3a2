/*
 * Turns the raw save into an album by way of its state list, which has one byte per slot.
 * read_camera_album sorts the slots by that byte into a place in the album, unused, or in
 * conflict, and has decode_slot unpack the images worth keeping. Offsets are not checked against
 * the size of the save, so both functions depend on the caller for a full image and a slot in
 * range.
 */
#include "ravelquist/photos/camera_save.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr size_t FIRST_SLOT_AT = 0x2000;
constexpr size_t SLOT_SIZE = 0x1000;
// This is 16 by 14 tiles of 16 bytes, 3584 in all.
constexpr size_t IMAGE_SIZE = 0xE00;  // the thumbnail that follows is not used
constexpr size_t STATE_AT = 0x11B2;
constexpr size_t STATE_COPY_AT = 0x11D7;
constexpr unsigned char UNUSED = 0xFF;
constexpr int TILE_SIZE = 8;
constexpr int TILE_BYTES = 16;
constexpr int TILES_ACROSS = PHOTO_WIDTH / TILE_SIZE;

// Slots count from 1: slot 1 starts at 0x2000 and slot 30 at 0x1F000, so its image still ends
// inside the save.
const unsigned char *slot_image(const std::vector<unsigned char> &save, int slot) {
  return save.data() + FIRST_SLOT_AT + static_cast<size_t>(slot - 1) * SLOT_SIZE;
}

// A slot that a camera never wrote, or wiped, holds one byte value throughout.
bool is_blank(const unsigned char *image) {
  return std::all_of(image, image + IMAGE_SIZE, [image](unsigned char b) { return b == *image; });
}

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Slots 3, 7 and 12 give "3, 7 and 12"; two slots are joined by "and" alone.
std::string slot_list(const std::vector<int> &slots) {
  std::string text;
  for (size_t at = 0; at < slots.size(); ++at) {
    if (at > 0) text += at + 1 == slots.size() ? " and " : ", ";
    text += std::to_string(slots[at]);
  }
  return text;
}

}  // namespace

PhotoPixels decode_slot(const std::vector<unsigned char> &save, int slot) {
  const unsigned char *tiles = slot_image(save, slot);
  PhotoPixels pixels(static_cast<size_t>(PHOTO_WIDTH) * PHOTO_HEIGHT);
  for (int y = 0; y < PHOTO_HEIGHT; ++y) {
    for (int tile_x = 0; tile_x < TILES_ACROSS; ++tile_x) {
      // Each pixel row of a tile is two bytes: bit 0 of its eight pixels,
      // then bit 1, the leftmost pixel in bit 7.
      const int tile = (y / TILE_SIZE) * TILES_ACROSS + tile_x;
      // For y = 10 and tile_x = 2 the tile is 18, and its third row starts 18 * 16 + 2 * 2 = 292
      // bytes into the image.
      const unsigned char *row = tiles + tile * TILE_BYTES + (y % TILE_SIZE) * 2;
      unsigned char *out = &pixels[static_cast<size_t>(y) * PHOTO_WIDTH + tile_x * TILE_SIZE];
      for (int x = 0; x < TILE_SIZE; ++x) {
        const int bit = 7 - x;
        out[x] = static_cast<unsigned char>(((row[0] >> bit) & 1) | (((row[1] >> bit) & 1) << 1));
      }
    }
  }
  return pixels;
}

CameraAlbum read_camera_album(const std::vector<unsigned char> &save) {
  CameraAlbum album;
  const unsigned char *state = save.data() + STATE_AT;
  album.copies_differ = !std::equal(state, state + CAMERA_SLOTS, save.data() + STATE_COPY_AT);

  // Iterating over this map goes by rising number, which is what puts `photos` in album order.
  std::map<int, std::vector<int>> slots_by_number;
  // One element more than there are slots, so that slot numbers index it directly; element 0 is
  // not used.
  std::vector<bool> unplaced(CAMERA_SLOTS + 1, false);
  std::map<int, std::string> problems;  // by the first slot they name
  for (int slot = 1; slot <= CAMERA_SLOTS; ++slot) {
    const unsigned char value = state[slot - 1];
    if (value == UNUSED) continue;
    if (value < CAMERA_SLOTS) {
      slots_by_number[value].push_back(slot);
      continue;
    }
    unplaced[slot] = true;
    problems[slot] = "Slot " + std::to_string(slot) + " is marked " + hex(value) +
                     ", which is neither an album number (0x00 to 0x1D) nor 0xFF (unused).";
  }
  for (const auto &[number, slots] : slots_by_number) {
    if (slots.size() == 1) continue;
    for (int slot : slots) unplaced[slot] = true;
    // Slots were added in rising order, so slots[0] is the lowest and sorts the sentence. The
    // stored number counts from 0: a byte of 4 is photo 5.
    problems[slots[0]] = "Slots " + slot_list(slots) +
                         (slots.size() == 2 ? " are both" : " are all") + " marked as photo " +
                         std::to_string(number + 1) + " of the album.";
  }
  for (auto &[slot, sentence] : problems) album.problems.push_back(std::move(sentence));

  for (const auto &[number, slots] : slots_by_number) {
    if (slots.size() == 1) album.photos.push_back({slots[0], decode_slot(save, slots[0])});
  }
  for (int slot = 1; slot <= CAMERA_SLOTS; ++slot) {
    const bool marked_unused = state[slot - 1] == UNUSED;
    // Slots already in the album are skipped, as are blank images. A blank slot in conflict
    // therefore still has its sentence in `problems` but no picture in `unplaced`.
    if ((!marked_unused && !unplaced[slot]) || is_blank(slot_image(save, slot))) continue;
    (marked_unused ? album.deleted : album.unplaced).push_back({slot, decode_slot(save, slot)});
  }
  return album;
}
