/*
 * Checks when refuse_write turns down a write or an erase of a cartridge's save, and in which
 * words. Each row of the table pairs header codes with the line expected for either kind of write,
 * and the loop tries both kinds on every row. An empty line stands for no refusal.
 */
#include "ravelquist/jobs/write_refusal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

HeaderCodes header(int type, int ram_code) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = type;
  // The ROM code is the same in every row, so outcomes differ by cartridge type and RAM code
  // alone.
  codes.rom_code = 0;
  codes.ram_code = ram_code;
  return codes;
}

HeaderCodes none(bool reader_answered) {
  HeaderCodes codes;
  // Tells a wrong answer from no answer at all; `received` keeps its default in both.
  codes.not_a_header = reader_answered;
  return codes;
}

const std::string kNoHeader =
    "No header came from the reader, so it is not clear which cartridge is in it. Nothing was "
    "sent.";
const std::string kNotAHeader =
    "What the reader sent for the header was not a cartridge header, so it is not clear which "
    "cartridge is in it. Nothing was sent.";
const std::string kNoRamToWrite =
    "The cartridge announces no save RAM, so there is nothing to write the save into. Nothing "
    "was sent.";
const std::string kNoRamToErase =
    "The cartridge announces no save RAM, so there is nothing to erase. Nothing was sent.";
// Only an erase gets this line: with RAM code 9 a write from a file goes ahead.
const std::string kUnknownSize =
    "The header's RAM size code gives no size Ravelquist knows, so nothing can be erased. "
    "Nothing was sent.";

}  // namespace

// A write needs to know the cartridge and that it has save RAM; MBC2 keeps
// its RAM inside the controller and announces code 0. An erase also needs
// the size, which a save file does not.
TEST(RefuseWrite, NeedsAHeaderAndSaveRam) {
  const struct {
    const char *what;
    HeaderCodes header;
    std::string from_file;  // "": goes ahead
    std::string erase;
    bool no_header;
  } cases[] = {
      {"no header", none(false), kNoHeader, kNoHeader, true},
      {"not a header", none(true), kNotAHeader, kNotAHeader, true},
      {"ROM only", header(0, 0), kNoRamToWrite, kNoRamToErase, false},
      {"RAM and battery, but code 0", header(19, 0), kNoRamToWrite, kNoRamToErase, false},
      {"timer, but code 0", header(15, 0), kNoRamToWrite, kNoRamToErase, false},
      {"MBC2", header(5, 0), "", "", false},
      {"MBC2 with battery", header(6, 0), "", "", false},
      {"8 KiB", header(3, 2), "", "", false},
      {"a RAM code no cartridge uses", header(3, 9), "", kUnknownSize, false},
  };
  for (const auto &c : cases) {
    for (const SaveWrite write : {SaveWrite::from_file, SaveWrite::erase}) {
      const std::string &line = write == SaveWrite::erase ? c.erase : c.from_file;
      const std::optional<WriteRefusal> refused = refuse_write(c.header, write);
      ASSERT_EQ(refused.has_value(), !line.empty()) << c.what;
      // Past this point a refusal was both expected and given.
      if (!refused) continue;
      EXPECT_EQ(refused->line, line) << c.what;
      // Set when the cartridge is not known; one that was read but has no save RAM leaves it
      // false.
      EXPECT_EQ(refused->no_header, c.no_header) << c.what;
    }
  }
}
