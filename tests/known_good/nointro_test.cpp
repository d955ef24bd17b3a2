#include <gtest/gtest.h>

#include "ravelquist/known_good/list_loader.h"
#include "ravelquist/known_good/verdict.h"
#include "scratch.h"
#include "test_lists.h"

// Debian's mgba-common ships the No-Intro lists of Game Boy, Game Boy Color
// and Game Boy Advance in one clrmamepro file.
const char *const NOINTRO = "/usr/share/mgba/nointro.dat";

TEST(NoIntroList, LoadsTheGameBoyAndGameBoyColorSetsOfDebiansList) {
  std::vector<KnownGoodList> lists;
  std::string output;
  lists = load_lists({NOINTRO}, &output);
  // 3944: the rom lines under the sections named Game Boy and Game Boy
  // Color, counted with awk over the file (the Advance sets hold the rest
  // of its 7400 games).
  EXPECT_EQ(output, std::string("Known-good list: ") + NOINTRO + " (3944 entries).\n");

  // A test image cannot have Tetris's SHA-1, so this finds the entry by
  // size and CRC32 and is told that the SHA-1 differs.
  DumpDigest tetris;
  tetris.size = 32768;
  tetris.crc32 = 0x46df91ad;
  EXPECT_EQ(known_good_verdict(lists, tetris),
            "CRC32 matches Tetris (World) (Rev 1) but SHA-1 does not: treat this as a bad read.");
}
