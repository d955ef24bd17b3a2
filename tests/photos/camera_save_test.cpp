// Decoding a camera save: the tiles of one photo, and which slots the album
// holds in what order.
#include "ravelquist/photos/camera_save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "camera_fixture.h"

namespace {

using testing::ElementsAreArray;

// One pixel row of one tile, and the eight colours it must give where it
// lands in the photo.
struct TileRow {
  int tile;  // 0 to 223, 16 to a row of tiles
  int row;   // 0 to 7
  std::uint8_t low_bits, high_bits;
  int x, y;  // where its leftmost pixel lands
  std::vector<unsigned char> colours;
};

// Each row sets two bytes in an otherwise zero save and compares the whole photo.
class TileRowTest : public testing::TestWithParam<TileRow> {};

TEST_P(TileRowTest, LandsWhereTheTileOrderPutsIt) {
  const TileRow &row = GetParam();
  CameraSaveBytes save;
  const size_t slot = 7;  // anywhere but the first
  // A tile takes 16 bytes, two for each pixel row. Tile 223, row 7 in slot 7 gives 0x2000 + 0x6000
  // + 3568 + 14 = 0x8DFE, the last two bytes of the 0xE00 that the image takes.
  const size_t at = 0x2000 + (slot - 1) * 0x1000 + row.tile * 16 + row.row * 2;
  save.bytes()[at] = row.low_bits;
  save.bytes()[at + 1] = row.high_bits;

  const PhotoPixels pixels = decode_slot(save.bytes(), slot);
  ASSERT_EQ(pixels.size(), 128u * 112u);
  // Starting from zeros means a pixel that lands anywhere else fails the comparison too.
  PhotoPixels expected(128 * 112, 0);
  std::copy(row.colours.begin(), row.colours.end(), expected.begin() + row.y * 128 + row.x);
  EXPECT_EQ(pixels, expected);
}

// In the first row 0xA0 is 10100000 and 0x60 is 01100000: the leftmost pixel has low 1 and high 0,
// so 1, the next 2, the third 3. Tiles 15 and 16 test the step to the next row of tiles, and tile
// 223 lands at x = 15 * 8 = 120, y = 13 * 8 + 7 = 111.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileRowTest,
    testing::Values(
        // Bit 7 is the leftmost pixel; the first byte holds bit 0 of the colour.
        TileRow{0, 0, 0xA0, 0x60, 0, 0, {1, 2, 3, 0, 0, 0, 0, 0}},
        TileRow{1, 3, 0x01, 0x01, 8, 3, {0, 0, 0, 0, 0, 0, 0, 3}},
        TileRow{15, 7, 0xFF, 0x00, 120, 7, {1, 1, 1, 1, 1, 1, 1, 1}},
        TileRow{16, 0, 0x00, 0x80, 0, 8, {2, 0, 0, 0, 0, 0, 0, 0}},
        TileRow{223, 7, 0x0F, 0xF0, 120, 111, {2, 2, 2, 2, 1, 1, 1, 1}}));

// Keeps the order of the photos, so the comparisons check the order as well as the slots.
std::vector<int> slots_of(const std::vector<SlotPhoto> &photos) {
  std::vector<int> slots;
  for (const SlotPhoto &photo : photos) slots.push_back(photo.slot);
  return slots;
}

// A save and how its slots must be sorted. `copies_differ` is false unless a case sets it, so the
// other cases also check that equal lists raise no such flag.
struct AlbumCase {
  const char *name;
  CameraSaveBytes save;
  std::vector<int> album;     // slots, in album order
  std::vector<int> deleted;   // slots
  std::vector<int> unplaced;  // slots
  std::vector<std::string> problems;
  bool copies_differ = false;
};

// Each slot that is marked or given an image holds test_photo(slot).
CameraSaveBytes with_photos(std::vector<std::pair<int, std::uint8_t>> marks,
                            std::vector<int> images) {
  // A slot with an image but no mark stays 0xFF and so counts as deleted; one with a mark but no
  // image stays blank.
  CameraSaveBytes save;
  for (auto [slot, value] : marks) save.mark(slot, value);
  for (int slot : images) save.image(slot, test_photo(slot));
  return save;
}

class AlbumTest : public testing::TestWithParam<AlbumCase> {};

TEST_P(AlbumTest, PlacesEachSlot) {
  // A copy, because the parameter is const and bytes() is not.
  AlbumCase c = GetParam();
  const CameraAlbum album = read_camera_album(c.save.bytes());
  EXPECT_THAT(slots_of(album.photos), ElementsAreArray(c.album));
  EXPECT_THAT(slots_of(album.deleted), ElementsAreArray(c.deleted));
  EXPECT_THAT(slots_of(album.unplaced), ElementsAreArray(c.unplaced));
  EXPECT_THAT(album.problems, ElementsAreArray(c.problems));
  EXPECT_EQ(album.copies_differ, c.copies_differ);
  // The images are checked in each of the three lists, so a photo paired with the wrong slot fails
  // even where the slot numbers are right.
  for (const auto *list : {&album.photos, &album.deleted, &album.unplaced}) {
    for (const SlotPhoto &photo : *list) {
      EXPECT_EQ(photo.pixels, PhotoPixels(test_photo(photo.slot))) << "slot " << photo.slot;
    }
  }
}

// Marks count from 0 and the messages from 1, so mark 3 is reported as photo 4. The numbers 0, 7
// and 29 only set the order: slots 1, 3, 2. When slots share a number none of them wins it, and
// they move to `unplaced`. In the last case the second copy swaps slots 1 and 2 and places slot 3,
// yet the album follows the first copy and slot 3 stays deleted.
INSTANTIATE_TEST_SUITE_P(
    Saves, AlbumTest,
    testing::Values(
        AlbumCase{"AlbumOrderIsNotSlotOrder",
                  with_photos({{2, 0}, {5, 1}, {1, 2}, {9, 3}, {6, 4}}, {1, 2, 3, 5, 6, 9}),
                  {2, 5, 1, 9, 6},
                  {3},
                  {},
                  {}},
        AlbumCase{"GapsInTheNumbersKeepTheOrder",
                  with_photos({{3, 7}, {1, 0}, {2, 29}}, {1, 2, 3}),
                  {1, 3, 2},
                  {},
                  {},
                  {}},
        // Unused slots that hold one byte throughout are nothing to recover.
        AlbumCase{"OnlyDeletedSlotsWithAnImageCount",
                  with_photos({}, {12, 30}).fill(4, 0x55).fill(8, 0xFF),
                  {},
                  {12, 30},
                  {},
                  {}},
        AlbumCase{"AByteThatIsNoAlbumNumber",
                  with_photos({{4, 0x1E}, {5, 0}}, {4, 5}),
                  {5},
                  {},
                  {4},
                  {"Slot 4 is marked 0x1E, which is neither an album number (0x00 to 0x1D) nor "
                   "0xFF (unused)."}},
        AlbumCase{"TwoSlotsWithOneNumber",
                  with_photos({{2, 3}, {7, 3}, {9, 0}}, {2, 7, 9}),
                  {9},
                  {},
                  {2, 7},
                  {"Slots 2 and 7 are both marked as photo 4 of the album."}},
        // A blank slot among them is named but has nothing to write.
        AlbumCase{"ProblemsInSlotOrder",
                  with_photos({{3, 0}, {10, 0}, {30, 0}, {5, 0x80}}, {3, 5, 10}),
                  {},
                  {},
                  {3, 5, 10},
                  {"Slots 3, 10 and 30 are all marked as photo 1 of the album.",
                   "Slot 5 is marked 0x80, which is neither an album number (0x00 to 0x1D) nor "
                   "0xFF (unused)."}},
        AlbumCase{"TheFirstCopyOfTheListCounts",
                  with_photos({{1, 0}, {2, 1}}, {1, 2, 3}).mark_copy(1, 1).mark_copy(2, 0).mark_copy(3, 2),
                  {1, 2},
                  {3},
                  {},
                  {},
                  true}),
    [](const testing::TestParamInfo<AlbumCase> &info) { return std::string(info.param.name); });

TEST(CameraAlbum, TheSimulatorsSaveHoldsItsShotsInAlbumOrder) {
  const CameraAlbum album = read_camera_album(sim::make_camera_save());
  ASSERT_EQ(album.photos.size(), 5u);
  for (size_t at = 0; at < album.photos.size(); ++at) {
    // Pairs by position: the simulator's first five shots must be the album's, in album order,
    // which the check on `album_number` confirms.
    const sim::CameraShot &shot = sim::camera_shots()[at];
    EXPECT_EQ(shot.album_number, static_cast<int>(at) + 1);
    EXPECT_EQ(album.photos[at].slot, shot.slot);
    EXPECT_EQ(album.photos[at].pixels, PhotoPixels(shot.image)) << "photo " << at + 1;
  }
  ASSERT_EQ(album.deleted.size(), 1u);
  EXPECT_EQ(album.deleted[0].pixels, PhotoPixels(shot_in_slot(album.deleted[0].slot).image));
  EXPECT_TRUE(album.problems.empty());
  EXPECT_FALSE(album.copies_differ);
}

}  // namespace
