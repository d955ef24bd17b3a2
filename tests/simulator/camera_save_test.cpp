/*
 * Checks the cartridge built from no ROM file, the photos its save holds, and the command line
 * that asks for it. Size, checksum and save length are compared with what rom_size,
 * header_checksum and save_ram_size give for the same header, so the header and the data must
 * agree with each other.
 */
#include "simulator/camera_save.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "simulator/options.h"

namespace sim {
namespace {

TEST(CameraCartridge, HasTheCamerasHeaderAndA128KiBSave) {
  const Cartridge camera = camera_cartridge(std::nullopt, std::nullopt);
  EXPECT_EQ(camera.header.title, "GAMEBOYCAMERA");
  EXPECT_EQ(camera.header.type, 252);
  EXPECT_EQ(camera.header.ram_code, 4);
  EXPECT_EQ(camera.rom.size(), rom_size(camera.header.rom_code));
  EXPECT_EQ(camera.rom[kHeaderChecksumAt], header_checksum(camera.rom));
  EXPECT_EQ(camera.ram, make_camera_save());
  EXPECT_EQ(camera.ram.size(), save_ram_size(camera.header.type, camera.header.ram_code));
}

TEST(CameraCartridge, KeepsTheSaveFileWhenThereIsOne) {
  // A save path that cannot be read is not an error here, and the title override still applies.
  const Cartridge camera = camera_cartridge("/nonexistent/camera.sav", "POCKETCAMERA");
  EXPECT_EQ(camera.header.title, "POCKETCAMERA");
  EXPECT_EQ(camera.ram, make_camera_save()) << "no file there: the generated photos";
}

TEST(CameraShots, AreInAlbumOrderOutOfSlotOrderWithOneDeleted) {
  std::vector<int> slots, numbers;
  std::set<PhotoImage> images;
  for (const CameraShot &shot : camera_shots()) {
    slots.push_back(shot.slot);
    numbers.push_back(shot.album_number);
    images.insert(shot.image);
    EXPECT_EQ(shot.image.size(), std::size_t{kPhotoWidth} * kPhotoHeight);
  }
  // Album order is checked through the numbers, 1 to 5 and then 0 for the deleted shot; the slots
  // must not happen to rise in step with them.
  EXPECT_FALSE(std::is_sorted(slots.begin(), slots.end()));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(images.size(), camera_shots().size()) << "every photo is different";
}

TEST(CameraOption, ServesWithoutARom) {
  const char *words[] = {"reader_sim", "--camera", "--sav", "camera.sav"};
  auto parsed = parse_command_line(4, words);
  ASSERT_TRUE(std::holds_alternative<ServeOptions>(parsed));
  EXPECT_TRUE(std::get<ServeOptions>(parsed).camera);
}

}  // namespace
}  // namespace sim
