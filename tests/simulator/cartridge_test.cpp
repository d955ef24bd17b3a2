/*
 * Tests reading header fields from a ROM image, sizing and filling the save RAM, computing both
 * checksums and loading cartridges from disk. The header tests start from an image made by
 * rom_with_title and then set single bytes, while the ScratchFiles tests write their input with
 * replace_file and load it back from a directory of their own.
 */
#include "simulator/cartridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "simulator/file_io.h"

namespace sim {
namespace {

// Builds the shortest image that still holds a whole header. The 0xAA filler makes stray reads
// visible, so the title area through the flag byte is zeroed first; otherwise a short title would
// run on into filler instead of stopping at NUL. The title must fit in 15 bytes, or the flag
// overwrites its last one.
Bytes rom_with_title(const std::string &title_bytes, std::uint8_t cgb_flag) {
  Bytes rom(kHeaderEnd, 0xAA);
  std::fill(rom.begin() + kTitleAt, rom.begin() + kCgbFlagAt + 1, 0);
  std::copy(title_bytes.begin(), title_bytes.end(), rom.begin() + kTitleAt);
  rom[kCgbFlagAt] = cgb_flag;
  return rom;
}

TEST(HeaderTitle, StopsAtNulAndLeavesOutASetCgbFlag) {
  struct Case {
    std::string bytes;  // from 0x134, at most 15 so the flag byte is separate
    std::uint8_t flag;
    std::string title;
  } cases[] = {
      {"TETRIS", 0x00, "TETRIS"},
      {std::string("AB\0CD", 5), 0x00, "AB"},
      {"FIFTEEN CHARS!!", 0x00, "FIFTEEN CHARS!!"},
      {"FIFTEEN CHARS!!", 'X', "FIFTEEN CHARS!!X"},  // old 16-character title
      {"FIFTEEN CHARS!!", 0x80, "FIFTEEN CHARS!!"},  // CGB compatible
      {"FIFTEEN CHARS!!", 0xC0, "FIFTEEN CHARS!!"},  // CGB only
      {"", 0x00, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(header_title(rom_with_title(c.bytes, c.flag)), c.title) << c.bytes;
  }
}

TEST(HeaderFields, ComeFromTheirBytes) {
  Bytes rom = rom_with_title("ZELDA", 0);
  rom[kTypeAt] = 0x1B;
  rom[kRomCodeAt] = 5;
  rom[kRamCodeAt] = 3;
  HeaderFields fields = read_header(rom);
  EXPECT_EQ(fields.title, "ZELDA");
  EXPECT_EQ(fields.type, 0x1B);
  EXPECT_EQ(fields.rom_code, 5);
  EXPECT_EQ(fields.ram_code, 3);
}

// Types 5 and 6 give 512 bytes when the RAM code is 0, but a nonzero code wins: type 5 with code 2
// gives 8192. Sizes do not rise with the code, since 4 means 131072 and 5 means 65536, and the
// unknown code 6 gives 0.
TEST(SaveRamSize, FollowsTheRamCodeWithMbc2HavingItsOwn) {
  struct Case {
    int type, ram_code;
    std::size_t size;
  } cases[] = {
      {0, 0, 0},        {3, 0, 0},    {5, 0, 512},      {6, 0, 512},
      {3, 1, 2048},     {3, 2, 8192}, {0x1B, 3, 32768}, {0x1B, 4, 131072},
      {0x1B, 5, 65536}, {3, 6, 0},    {5, 2, 8192},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(save_ram_size(c.type, c.ram_code), c.size) << c.type << "/" << c.ram_code;
  }
}

TEST(FitSave, PadsWithErasedBytesAndCutsTheExcess) {
  EXPECT_EQ(fit_save(std::nullopt, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(fit_save(Bytes{1, 2}, 4), Bytes({1, 2, 0xFF, 0xFF}));
  EXPECT_EQ(fit_save(Bytes{1, 2, 3, 4, 5, 6}, 4), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(fit_save(Bytes{1, 2}, 0), Bytes());
}

TEST(Checksums, MatchHandWorkedValues) {
  Bytes rom(kHeaderEnd, 0);
  // Modulo 256, -25 is 231, or 0xE7. Taking off 0x41 and 1 as well leaves 165, or 0xA5.
  EXPECT_EQ(header_checksum(rom), 0xE7);  // 25 bytes of 0: -25
  rom[kTitleAt] = 0x41;
  rom[kHeaderChecksumAt - 1] = 0x01;
  EXPECT_EQ(header_checksum(rom), 0xA5);  // -25 - 0x41 - 1

  // Byte 0 lies outside the header checksum's range but counts in the global sum.
  rom[0] = 0xFF;
  rom[kGlobalChecksumAt] = 0x12;  // the checksum bytes themselves do not count
  rom[kGlobalChecksumAt + 1] = 0x34;
  EXPECT_EQ(global_checksum(rom), 0xFF + 0x41 + 0x01);
  Bytes big(0x20000, 0xFF);
  // 131070 bytes of 0xFF add up to 0x1FDFE02, of which 0xFE02 is kept.
  EXPECT_EQ(global_checksum(big), (0x20000 - 2) * 0xFF % 0x10000);  // wraps at 16 bits
}

class ScratchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's files.
    directory_ = std::filesystem::temp_directory_path() /
                 ("simulator_files_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string path(const char *name) const { return (directory_ / name).string(); }

  std::filesystem::path directory_;
};

TEST_F(ScratchFiles, LoadCartridgeSizesTheSaveFromTheHeaderAndTakesATitleOverride) {
  Bytes rom = rom_with_title("POKEMON", 0);
  rom[kTypeAt] = 3;
  rom[kRamCodeAt] = 1;
  replace_file(path("game.gb"), rom);
  // Type 3 with RAM code 1 means 2048 bytes, so this 3000-byte file must be cut.
  replace_file(path("game.sav"), Bytes(3000, 0x11));

  Cartridge plain = load_cartridge(path("game.gb"), path("game.sav"), std::nullopt);
  EXPECT_EQ(plain.rom, rom);
  EXPECT_EQ(plain.header.title, "POKEMON");
  EXPECT_EQ(plain.ram, Bytes(2048, 0x11));

  // The override is kept as given, path characters included, and the absent save becomes 2048
  // erased bytes.
  Cartridge renamed = load_cartridge(path("game.gb"), path("absent.sav"), "../EVIL:NAME*");
  EXPECT_EQ(renamed.header.title, "../EVIL:NAME*");
  EXPECT_EQ(renamed.ram, Bytes(2048, 0xFF));
}

TEST_F(ScratchFiles, LoadCartridgeRefusesAnImageWithoutAHeaderOrFile) {
  // One byte short of a full header, the longest image that must be refused.
  replace_file(path("short.gb"), Bytes(kHeaderEnd - 1, 0));
  EXPECT_THROW(load_cartridge(path("short.gb"), std::nullopt, std::nullopt), std::runtime_error);
  EXPECT_THROW(load_cartridge(path("absent.gb"), std::nullopt, std::nullopt), std::runtime_error);
}

TEST_F(ScratchFiles, ReplaceFileLeavesNoTemporaryBehind) {
  replace_file(path("out.bin"), Bytes{1, 2, 3});
  replace_file(path("out.bin"), Bytes{4});
  EXPECT_EQ(read_file(path("out.bin")), Bytes{4});
  // Counts the directory's entries: only out.bin may remain after two writes.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace sim
