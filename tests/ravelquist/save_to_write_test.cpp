#include "ravelquist/images/save_to_write.h"

#include <gtest/gtest.h>

#include <optional>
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
    std::optional<long long> cartridge;  // what the upload is measured against
  } cases[] = {
      {"timer, 48 bytes of clock", header(16, 3), 32768 + 48, 32768,
       "The last 48 bytes of A.sav are the clock data that emulators append: only its 32768 "
       "bytes of save RAM were sent, since the reader cannot set the cartridge's clock.", 32768},
      {"timer, 44 bytes of clock", header(16, 2), 8192 + 44, 8192,
       "The last 44 bytes of A.sav are the clock data that emulators append: only its 8192 bytes "
       "of save RAM were sent, since the reader cannot set the cartridge's clock.", 8192},
      {"timer, a save alone", header(16, 3), 32768, 32768, nullptr, 32768},
      {"timer, 47 bytes more", header(16, 3), 32768 + 47, 32768 + 47, nullptr, 32768},
      // Nothing to measure the clock against: the reader takes what it takes.
      {"timer, a RAM code no cartridge uses", header(16, 9), 48, 48, nullptr, std::nullopt},
      {"no timer, 48 bytes more", header(19, 3), 32768 + 48, 32768 + 48, nullptr, 32768},
      {"MBC2, packed", header(6, 0), 256, 0,
       "A.sav holds 256 bytes, the packed form of an MBC2 save that one emulator writes; the "
       "cartridge takes the form of 512 bytes, one half-byte in each.", 512},
      {"MBC2 without battery, packed", header(5, 0), 256, 0,
       "A.sav holds 256 bytes, the packed form of an MBC2 save that one emulator writes; the "
       "cartridge takes the form of 512 bytes, one half-byte in each.", 512},
      {"MBC2, short", header(6, 0), 300, 0,
       "A.sav holds 300 bytes, but an MBC2 cartridge takes a save of 512 bytes, one half-byte in "
       "each, and nothing is padded into it.", 512},
      {"MBC2, whole", header(6, 0), 512, 512, nullptr, 512},
      {"256 bytes elsewhere", header(3, 1), 256, 256, nullptr, 2048},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> file(c.size);
    for (size_t at = 0; at < file.size(); ++at) file[at] = static_cast<unsigned char>(at * 7);
    const SaveToWrite save = save_to_write("A.sav", file, c.codes);
    EXPECT_EQ(save.cartridge_bytes, c.cartridge);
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

// An erase fills the whole save the header announces. The line on the
// clock data stands only after an upload that the reader took in full:
// one it took less of says so itself.
TEST(SaveToWrite, EraseFillsTheSaveAndTheNoteFollowsAWholeUpload) {
  const SaveToWrite erased = erased_save(header(3, 2));
  EXPECT_EQ(erased.bytes, std::vector<unsigned char>(8192, 0xFF));
  EXPECT_EQ(erased.cartridge_bytes, 8192);
  EXPECT_FALSE(erased.note);
  EXPECT_FALSE(erased.refusal);

  const SaveToWrite save =
      save_to_write("A.sav", std::vector<unsigned char>(8192 + 48), header(16, 2));
  ASSERT_TRUE(save.note);
  const struct {
    const char *what;
    JobEnd end;
    bool fell_short;
    bool noted;
  } cases[] = {
      {"taken in full", JobEnd::done, false, true},
      {"taken in part", JobEnd::done, true, false},
      {"interrupted", JobEnd::interrupted, false, false},
      {"reader gone", JobEnd::reader_gone, false, false},
  };
  for (const auto &c : cases) {
    Upload upload;
    upload.end = c.end;
    upload.fell_short = c.fell_short;
    EXPECT_EQ(note_after(save, upload), c.noted ? save.note : std::nullopt) << c.what;
  }
}
