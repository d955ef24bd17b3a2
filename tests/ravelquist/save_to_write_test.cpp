#include "ravelquist/images/save_to_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HeaderCodes header(int type, int ram_code) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = type;
  codes.rom_code = 1;
  codes.ram_code = ram_code;
  return codes;
}

}  // namespace

// Emulators append a timer cartridge's clock to its save, and one packs
// MBC2's half-bytes in pairs: what goes into the cartridge, said in one line.
TEST(SaveToWrite, LeavesOutTheClockDataAndRefusesAPackedMbc2Save) {
  const std::string untouched = " Nothing was sent; the save in the cartridge is untouched.";
  const struct {
    const char *what;
    HeaderCodes codes;
    size_t size;
    size_t sent;       // 0: refused
    const char *line;  // the note, or the refusal
  } cases[] = {
      {"timer, 48 bytes of clock", header(16, 3), 32768 + 48, 32768,
       "The last 48 bytes of A.sav are the clock data that emulators append: only its 32768 "
       "bytes of save RAM were sent, since the reader cannot set the cartridge's clock."},
      {"timer, 44 bytes of clock", header(16, 2), 8192 + 44, 8192,
       "The last 44 bytes of A.sav are the clock data that emulators append: only its 8192 bytes "
       "of save RAM were sent, since the reader cannot set the cartridge's clock."},
      {"timer, a save alone", header(16, 3), 32768, 32768, nullptr},
      {"timer, 47 bytes more", header(16, 3), 32768 + 47, 32768 + 47, nullptr},
      {"timer without RAM", header(15, 0), 48, 48, nullptr},
      {"no timer, 48 bytes more", header(19, 3), 32768 + 48, 32768 + 48, nullptr},
      {"MBC2, packed", header(6, 0), 256, 0,
       "A.sav holds 256 bytes, the packed form of an MBC2 save that one emulator writes; the "
       "cartridge takes the form of 512 bytes, one half-byte in each."},
      {"MBC2 without battery, packed", header(5, 0), 256, 0,
       "A.sav holds 256 bytes, the packed form of an MBC2 save that one emulator writes; the "
       "cartridge takes the form of 512 bytes, one half-byte in each."},
      {"MBC2, short", header(6, 0), 300, 0,
       "A.sav holds 300 bytes, but an MBC2 cartridge takes a save of 512 bytes, one half-byte in "
       "each, and nothing is padded into it."},
      {"MBC2, whole", header(6, 0), 512, 512, nullptr},
      {"256 bytes elsewhere", header(3, 1), 256, 256, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> file(c.size);
    for (size_t at = 0; at < file.size(); ++at) file[at] = static_cast<unsigned char>(at * 7);
    const SaveToWrite save = save_to_write("A.sav", file, c.codes);
    if (c.sent == 0) {
      ASSERT_TRUE(save.refusal);
      EXPECT_EQ(*save.refusal, c.line + untouched);
      continue;
    }
    EXPECT_FALSE(save.refusal);
    EXPECT_EQ(save.bytes, std::vector<unsigned char>(file.begin(), file.begin() + c.sent));
    EXPECT_EQ(save.note, c.line != nullptr ? std::optional<std::string>(c.line) : std::nullopt);
  }
}
