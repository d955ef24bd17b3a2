/*
 * Tests the generated demo ROM: its header must read back as the settings asked for, its checksums
 * must hold, and its contents must be repeatable yet differ from shifted copies of themselves. The
 * images are made in memory by make_demo_image and read with the same header functions that serve
 * real cartridges.
 */
#include "simulator/demo_cartridge.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sim {
namespace {

TEST(DemoImage, DefaultsToA64KMbc1WithRamAndAValidHeader) {
  Bytes image = make_demo_image({});
  ASSERT_EQ(image.size(), 65536u);
  HeaderFields header = read_header(image);
  EXPECT_EQ(header.title, "RAVELQUIST DEMO");
  EXPECT_EQ(header.type, 3);
  EXPECT_EQ(header.rom_code, 1);
  EXPECT_EQ(header.ram_code, 2);
  EXPECT_EQ(image[kCgbFlagAt], 0);
  EXPECT_TRUE(std::equal(kLogo, kLogo + kLogoSize, image.begin() + kLogoAt));
  EXPECT_EQ(image[kHeaderChecksumAt], header_checksum(image));
  // The global checksum is stored high byte first.
  EXPECT_EQ(image[kGlobalChecksumAt] << 8 | image[kGlobalChecksumAt + 1], global_checksum(image));
}

TEST(DemoImage, TakesEverySettingAndPadsAShortTitleWithNul) {
  // The size is 32768 shifted left by the ROM code, so code 2 gives 131072 and code 8 gives 8 MiB.
  struct Case {
    DemoSettings settings;
    std::size_t size;
  } cases[] = {
      {{"A", 0, 0, 0}, 32768},
      {{"POCKET", 0x1B, 2, 3}, 131072},
      {{"", 6, 8, 0}, 8u << 20},
  };
  for (const Case &c : cases) {
    Bytes image = make_demo_image(c.settings);
    ASSERT_EQ(image.size(), c.size);
    HeaderFields header = read_header(image);
    EXPECT_EQ(header.title, c.settings.title);
    EXPECT_EQ(header.type, c.settings.type);
    EXPECT_EQ(header.rom_code, c.settings.rom_code);
    EXPECT_EQ(header.ram_code, c.settings.ram_code);
    // Starts right after the title and includes the flag byte, which must be 0 or it would be read
    // as a sixteenth title character.
    EXPECT_TRUE(std::all_of(image.begin() + kTitleAt + c.settings.title.size(),
                            image.begin() + kCgbFlagAt + 1,
                            [](std::uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(image[kHeaderChecksumAt], header_checksum(image)) << c.settings.title;
    EXPECT_EQ(image[kGlobalChecksumAt] << 8 | image[kGlobalChecksumAt + 1], global_checksum(image));
  }
}

TEST(DemoImage, IsTheSameEveryTime) { EXPECT_EQ(make_demo_image({}), make_demo_image({})); }

// A dump that lost or repeated a byte must not match the image by accident.
TEST(DemoImage, DoesNotMatchItselfShifted) {
  Bytes image = make_demo_image({});
  for (std::size_t shift : {1u, 2u, 3u, 64u, 4096u, 16384u, 32768u}) {
    std::size_t same = 0;
    for (std::size_t at = 0; at + shift < image.size(); ++at)
      same += image[at] == image[at + shift];
    // Unrelated bytes agree about once in 256, some 256 times in 65536, so a limit of 655 leaves
    // room for chance but not for a repeating pattern.
    EXPECT_LT(same, image.size() / 100) << "shift " << shift;
  }
}

}  // namespace
}  // namespace sim
