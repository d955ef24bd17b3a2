#include "ravelquist/images/earlier_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

#include "scratch.h"

namespace {

const LocalTime kWhen{2026, 12, 2, 9, 5, 7, 60};

}  // namespace

TEST(DatedName, PutsTheStampBeforeTheExtension) {
  EXPECT_EQ(dated_name("TETRIS.gb", kWhen), "TETRIS.2026-12-02_09-05-07.gb");
  EXPECT_EQ(dated_name("POKEMON RED.sav", kWhen), "POKEMON RED.2026-12-02_09-05-07.sav");
  EXPECT_EQ(dated_name("A.B.gb", kWhen), "A.B.2026-12-02_09-05-07.gb");
  EXPECT_EQ(dated_name(".gb", kWhen), ".gb.2026-12-02_09-05-07");  // no title came
  EXPECT_EQ(dated_name("shelf", kWhen), "shelf.2026-12-02_09-05-07");
  // The extension is the file's, not a folder's on its path.
  EXPECT_EQ(dated_name("sub.d/save", kWhen), "sub.d/save.2026-12-02_09-05-07");
  EXPECT_EQ(dated_name("sub.d\\save", kWhen), "sub.d\\save.2026-12-02_09-05-07");
  EXPECT_EQ(dated_name("sub.d/.gb", kWhen), "sub.d/.gb.2026-12-02_09-05-07");
  EXPECT_EQ(dated_name("sub.d/GAME.gb", kWhen), "sub.d/GAME.2026-12-02_09-05-07.gb");
}

TEST(DatedName, NumbersTheNamesAfterTheFirstBeforeTheExtension) {
  EXPECT_EQ(dated_name("TETRIS.gb", kWhen, 1), "TETRIS.2026-12-02_09-05-07.gb");
  EXPECT_EQ(dated_name("TETRIS.gb", kWhen, 2), "TETRIS.2026-12-02_09-05-07_2.gb");
  EXPECT_EQ(dated_name("shelf", kWhen, 3), "shelf.2026-12-02_09-05-07_3");
  EXPECT_EQ(dated_name("sub.d/save", kWhen, 2), "sub.d/save.2026-12-02_09-05-07_2");
}

// A time beyond the years 1601 to 9999 (set by a tool, or by a clock gone
// wrong) counts as the nearest moment within them: the stamp always holds a
// real date and time of four-digit years.
TEST(DatedName, AnyFileTimeGivesARealDate) {
  struct TimeCase {
    std::int64_t unix_seconds;
    int year;  // 0: whatever the zone makes of it
  };
  const TimeCase cases[] = {
      {INT64_MAX, 9999},
      {std::int64_t{1} << 62, 9999},
      {253402300800, 9999},  // 10000-01-01
      {INT64_MIN, 1601},
      {-62135596800, 1601},  // 0001-01-01
      {-11644473601, 1601},  // the second before Windows' file times begin
      {0, 0},
      {1798761600, 0},  // 2027-01-01
  };
  const std::regex stamp(R"(GAME\.(\d{4})-(\d\d)-(\d\d)_(\d\d)-(\d\d)-(\d\d)\.gb)");
  for (const TimeCase &c : cases) {
    const std::string name = dated_name("GAME.gb", local_time_at(c.unix_seconds));
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(name, parts, stamp)) << c.unix_seconds << ": " << name;
    const auto field = [&parts](int at) { return std::stoi(parts[at].str()); };
    if (c.year != 0) {
      EXPECT_EQ(field(1), c.year) << c.unix_seconds;
    }
    EXPECT_TRUE(field(2) >= 1 && field(2) <= 12 && field(3) >= 1 && field(3) <= 31 &&
                field(4) < 24 && field(5) < 60 && field(6) < 61)
        << c.unix_seconds << ": " << name;
  }
}

class KeepEarlierImage : public testing::Test {
 protected:
  ScratchDir scratch;
  std::string error;
};

TEST_F(KeepEarlierImage, MovesOtherBytesToTheDateOfTheirLastChange) {
  write_file("GAME.gb", "earlier");
  write_file("GAME.gb.part", "new");
  const auto changed = file_changed_at("GAME.gb");
  ASSERT_TRUE(changed);
  const std::optional<std::string> kept = keep_earlier_image("GAME.gb", "GAME.gb.part", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(*kept, dated_name("GAME.gb", *changed));
  EXPECT_EQ(read_file(*kept), "earlier");
  EXPECT_FALSE(file_exists("GAME.gb"));
}

TEST_F(KeepEarlierImage, TakesTheEarlierReportAlong) {
  write_file("GAME.gb", "earlier");
  write_file("GAME.gb.txt", "its report");
  write_file("GAME.gb.part", "new");
  const std::optional<std::string> kept = keep_earlier_image("GAME.gb", "GAME.gb.part", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(read_file(*kept + ".txt"), "its report");
  EXPECT_FALSE(file_exists("GAME.gb.txt"));
}

TEST_F(KeepEarlierImage, LeavesIdenticalBytesAndMissingFilesAlone) {
  EXPECT_FALSE(keep_earlier_image("GAME.gb", "GAME.gb.part", error));
  write_file("GAME.gb", std::string(200000, 'x'));  // beyond one chunk of the comparison
  write_file("GAME.gb.part", std::string(200000, 'x'));
  EXPECT_FALSE(keep_earlier_image("GAME.gb", "GAME.gb.part", error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(read_file("GAME.gb"), std::string(200000, 'x'));
}

// Same length, one byte apart at the far end; and one file a prefix of the other.
TEST_F(KeepEarlierImage, SeesEveryDifference) {
  std::string earlier(200000, 'x');
  for (const std::string &replacement : {earlier.substr(0, 199999) + "y", earlier + "x",
                                         earlier.substr(0, 65536)}) {
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove(entry.path());
    }
    write_file("GAME.gb", earlier);
    write_file("GAME.gb.part", replacement);
    EXPECT_TRUE(keep_earlier_image("GAME.gb", "GAME.gb.part", error)) << replacement.size();
  }
}

// In a folder with a dot in its name, a file without an extension of its own.
TEST_F(KeepEarlierImage, KeepsAFileWithoutAnExtensionInAFolderWithADot) {
  std::filesystem::create_directory("sub.d");
  write_file("sub.d/save", "earlier");
  write_file("sub.d/save.part", "new");
  const std::optional<std::string> kept =
      keep_earlier_image("sub.d/save", "sub.d/save.part", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(*kept, dated_name("sub.d/save", *file_changed_at(*kept)));
  EXPECT_EQ(read_file(*kept), "earlier");
}

// Another earlier file changed in the same second is not overwritten.
TEST_F(KeepEarlierImage, TakesANumberWhenTheDatedNameIsTaken) {
  write_file("GAME.gb", "first");
  write_file("GAME.gb.part", "new");
  const std::string dated = dated_name("GAME.gb", *file_changed_at("GAME.gb"));
  write_file(dated, "kept before");
  std::filesystem::last_write_time("GAME.gb", std::filesystem::last_write_time(dated));
  const auto kept = keep_earlier_image("GAME.gb", "GAME.gb.part", error);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, dated.substr(0, dated.size() - 3) + "_2.gb");
  EXPECT_EQ(read_file(dated), "kept before");
  EXPECT_EQ(read_file(*kept), "first");

  // Nor a folder of that name, nor what the name after it holds.
  write_file("GAME.gb", "second");
  std::filesystem::remove(dated);
  std::filesystem::create_directory(dated);
  std::filesystem::last_write_time("GAME.gb", std::filesystem::last_write_time(*kept));
  const auto third = keep_earlier_image("GAME.gb", "GAME.gb.part", error);
  ASSERT_TRUE(third) << error;
  EXPECT_EQ(*third, dated_name("GAME.gb", *file_changed_at(*kept), 3));
  EXPECT_EQ(read_file(*kept), "first");
  EXPECT_EQ(read_file(*third), "second");
}
