/*
 * Compares the bytes sent to a cartridge with those read back and checks the one-line verdict for
 * equal, longer, changed, shortened and empty answers.
 */
#include "ravelquist/known_good/read_back.h"

#include <gtest/gtest.h>

namespace {

// `what` is only shown when the case fails; `line` is the whole verdict expected.
struct Case {
  const char *what;
  std::vector<unsigned char> sent, read_back;
  const char *line;
};

}  // namespace

TEST(ReadBack, SaysWhetherTheCartridgeHoldsWhatWasSent) {
  const std::vector<unsigned char> save = {1, 2, 3, 4, 5, 6, 7, 8};
  // Offsets count from 0, and the total is the size of what was sent. Bytes beyond it are ignored,
  // while missing ones count as different: with 6 of 8 read back, bytes 6 and 7 differ, giving
  // "from byte 6 on (2 of 8 bytes differ)".
  const Case cases[] = {
      {"the same bytes", save, save, "Read back: the cartridge holds the save byte for byte."},
      {"more than was sent", save, {1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF},
       "Read back: the cartridge holds the save byte for byte."},
      {"one byte off", save, {1, 2, 3, 4, 5, 0, 7, 8},
       "Read back differs from byte 5 on (1 of 8 bytes differ): the save did not take."},
      {"first and last off", save, {0, 2, 3, 4, 5, 6, 7, 0},
       "Read back differs from byte 0 on (2 of 8 bytes differ): the save did not take."},
      {"short: each missing byte differs", save, {1, 2, 3, 4, 5, 6},
       "Read back differs from byte 6 on (2 of 8 bytes differ): the save did not take."},
      {"nothing came back", save, {},
       "Read back differs from byte 0 on (8 of 8 bytes differ): the save did not take."},
  };
  for (const Case &c : cases) EXPECT_EQ(read_back_verdict(c.sent, c.read_back), c.line) << c.what;
}
