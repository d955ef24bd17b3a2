// shelf: one cartridge after another, the reader unplugged and plugged back
// in on the same name between them; shelf.csv row by row, the images' names,
// the saves kept, the table and the exit status.
#include <gmock/gmock.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crc_forgery.h"
#include "e2e_test.h"
#include "scratch.h"
#include "test_lists.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

const std::string kSwap =
    "Unplug the reader, put in the next cartridge, plug it back in (or press q to stop)\n";
const std::string kCsvHeader =
    "date_time,title,image_file,size,sha1,verdict,save_file,save_sha1,trusted";
// As the matchers' regular expressions (POSIX) write it.
const std::string kStamp = "\\.[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}";

std::string sha1_of(const std::string &bytes) {
  return sha1_hex(digest_of(std::vector<unsigned char>(bytes.begin(), bytes.end())));
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A row without its date and time, which a test cannot know.
std::string undated(const std::string &row) {
  static const std::regex when(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,)");
  return std::regex_search(row, when) ? row.substr(20) : "undated? " + row;
}

std::vector<std::string> names_in(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kNoSaveRam = {"--demo-type", "0", "--demo-ram-code", "0"};

class ShelfTest : public EndToEndTest {
 protected:
  fs::path link() const { return scratch() / "reader-link"; }
  fs::path shelf() const { return work() / "shelf"; }

  // The reader on the link, with the cartridges of `next` (ROM[,SAVE]) to
  // come, and the program on it with `arguments`.
  testing::AssertionResult start(const std::vector<std::string> &next,
                                 const std::vector<std::string> &arguments,
                                 std::vector<std::string> reader_options = {}) {
    reader_options.insert(reader_options.end(), {"--link", link().string()});
    for (const std::string &cartridge : next) {
      reader_options.insert(reader_options.end(), {"--next", cartridge});
    }
    testing::AssertionResult step = start_reader(reader_options);
    if (!step) return step;
    wire(1, link().string());
    start_program_with(arguments);
    return step;
  }

  // The next cartridge: the reader unplugged once the program asks for it.
  testing::AssertionResult swap(std::string *printed = nullptr) {
    testing::AssertionResult step = program().expect(kSwap, printed);
    if (step) reader().unplug();
    if (step) step = program().expect("The reader is unplugged: waiting for it on ");
    return step;
  }

  // q once the program asks for the next cartridge, or the end of its input.
  testing::AssertionResult stop_with_q(int status, std::string *printed = nullptr,
                                       bool end_input = false) {
    testing::AssertionResult step = program().expect(kSwap, printed);
    if (step && end_input) program().close_input();
    if (step && !end_input) step = program().send_line("q");
    if (step) step = program().exits_with(status);
    if (step) step = reader().stop();
    if (!step) step << "\nstderr:\n" << program_errors();
    return step;
  }

  std::vector<std::string> shelf_rows(const fs::path &folder) const {
    std::vector<std::string> rows;
    for (const std::string &row : lines_of(read_file(folder / "shelf.csv"))) {
      rows.push_back(row == kCsvHeader ? row : undated(row));
    }
    return rows;
  }
};

// Three cartridges, the first verified by a list and shown again last with
// a save that changed since: it is said to be on the shelf already, keeps
// its list name, and its earlier save is kept under a dated name.
TEST_F(ShelfTest, BacksUpCartridgesOneAfterAnotherWithTheReaderUnpluggedBetween) {
  ASSERT_TRUE(make_rom({"--demo-title", "ALPHA"}));
  const std::string alpha = read_file(rom());
  const DumpDigest digest = digest_of(std::vector<unsigned char>(alpha.begin(), alpha.end()));
  write_file(work() / "gb.dat",
             "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n)\n\ngame (\n\tname \"Alpha "
             "(World)\"\n\trom ( name \"Alpha (World).gb\" size " +
                 std::to_string(digest.size) + " crc " + crc_hex(digest) + " sha1 " +
                 sha1_hex(digest) + " )\n)\n");
  const std::string first_save = pattern_bytes(8192);
  const std::string later_save = std::string(first_save.rbegin(), first_save.rend());
  write_file(cartridge_save(), first_save);
  const fs::path beta = scratch() / "beta.gb";
  std::vector<std::string> beta_options = {"--demo-title", "BETA"};
  beta_options.insert(beta_options.end(), kNoSaveRam.begin(), kNoSaveRam.end());
  ASSERT_TRUE(make_demo_rom(beta, beta_options));
  const fs::path later = scratch() / "later.sav";
  write_file(later, later_save);

  ASSERT_TRUE(start({beta.string(), rom().string() + "," + later.string()}, {"shelf", "shelf"}));
  std::string first, second, third;
  ASSERT_TRUE(swap(&first));
  ASSERT_TRUE(swap(&second));
  ASSERT_TRUE(stop_with_q(0, &third));

  EXPECT_THAT(first, HasSubstr("Game title... ALPHA\n"));
  EXPECT_THAT(first, HasSubstr("\nOn the shelf: ALPHA as Alpha (World).gb, verified, save "
                               "Alpha (World).sav.\n"));
  EXPECT_THAT(second, HasSubstr("\nOn the shelf: BETA as BETA.gb, not in the lists, no save.\n"));
  EXPECT_THAT(second, Not(HasSubstr("Dumping RAM")));
  EXPECT_THAT(third, HasSubstr("\nThis cartridge is already on the shelf as Alpha (World).gb."));
  EXPECT_THAT(program().transcript(),
              testing::EndsWith(kSwap + "\nCartridges:       3\nVerified:         2\n"
                                        "Not in the lists: 1\nUntrusted:        0\n"
                                        "Saves:            2\n"));

  const std::string beta_sha1 = sha1_of(read_file(beta));
  EXPECT_THAT(shelf_rows(shelf()),
              ElementsAre(kCsvHeader,
                          "ALPHA,Alpha (World).gb,65536," + sha1_hex(digest) +
                              ",verified,Alpha (World).sav," + sha1_of(first_save) + ",yes",
                          "BETA,BETA.gb,65536," + beta_sha1 + ",not_listed,,,yes",
                          "ALPHA,Alpha (World).gb,65536," + sha1_hex(digest) +
                              ",verified,Alpha (World).sav," + sha1_of(later_save) + ",yes"));
  EXPECT_TRUE(same_bytes(read_file(shelf() / "Alpha (World).gb"), alpha));
  EXPECT_TRUE(same_bytes(read_file(shelf() / "Alpha (World).sav"), later_save));
  EXPECT_TRUE(same_bytes(read_file(shelf() / "BETA.gb"), read_file(beta)));
  // The copy under the title's name is gone; the first save is kept by date.
  const std::vector<std::string> names = names_in(shelf());
  ASSERT_EQ(names.size(), 9u) << testing::PrintToString(names);
  EXPECT_THAT(names, ElementsAre(MatchesRegex("Alpha \\(World\\)" + kStamp + "\\.sav"),
                                 MatchesRegex("Alpha \\(World\\)" + kStamp + "\\.sav\\.txt"),
                                 "Alpha (World).gb", "Alpha (World).gb.txt", "Alpha (World).sav", "Alpha (World).sav.txt", "BETA.gb",
                                 "BETA.gb.txt", "shelf.csv"));
  EXPECT_TRUE(same_bytes(read_file(shelf() / names[0]), first_save));
}

// A save whose two reads differ: the row and the table say it is not to be
// trusted, and the status tells a script so.
TEST_F(ShelfTest, UntrustedDumpIsSaidInTheRowTheTableAndTheStatus) {
  ASSERT_TRUE(make_rom({"--demo-title", "ALPHA"}));
  write_file(cartridge_save(), pattern_bytes(8192));
  // The third dump is the save's second read.
  ASSERT_TRUE(start({}, {"shelf"}, {"--corrupt", "100", "--corrupt-read", "3"}));
  std::string printed;
  ASSERT_TRUE(stop_with_q(3, &printed, true));  // the end of the input stops it as q does

  EXPECT_THAT(printed, HasSubstr("\nOn the shelf: ALPHA as ALPHA.gb, not checked against a list, "
                                 "save ALPHA.sav; not to be trusted: back it up again.\n"));
  EXPECT_THAT(program().transcript(), HasSubstr("\nUntrusted:        1\nSaves:            1\n"));
  const std::vector<std::string> rows = shelf_rows(work());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(rows[1], MatchesRegex("ALPHA,ALPHA\\.gb,65536,[0-9a-f]{40},none,ALPHA\\.sav,"
                                    "[0-9a-f]{40},no"));
}

// Ctrl-C mid-dump ends the loop as it ends a job: the image goes, the rows
// an earlier run added stay byte for byte, and the table still comes.
TEST_F(ShelfTest, CtrlCMidDumpLeavesTheRowsSoFarIntact) {
  const std::string earlier =
      kCsvHeader + "\n2026-12-01 10:00:00,\"A,B\",AB.gb,32768," + std::string(40, 'a') +
      ",not_listed,,,yes\n";
  write_file(work() / "shelf.csv", earlier);
  ASSERT_TRUE(start({}, {"--progress", "marks", "shelf"}, {"--paced"}));
  ASSERT_TRUE(program().expect("\nDumping ROM to RAVELQUIST DEMO.gb... #"));
  program().signal(SIGINT);
  ASSERT_TRUE(program().exits_with(130));
  ASSERT_TRUE(reader().stop());

  EXPECT_THAT(program().transcript(), HasSubstr("\nInterrupted: the dump was stopped and not saved"));
  EXPECT_THAT(program().transcript(), testing::EndsWith("\nCartridges:       0\n"
                                                        "Verified:         0\n"
                                                        "Not in the lists: 0\n"
                                                        "Untrusted:        0\n"
                                                        "Saves:            0\n"));
  EXPECT_EQ(read_file(work() / "shelf.csv"), earlier);
  EXPECT_THAT(names_in(work()), ElementsAre("shelf.csv"));
}

// Ctrl-C while the loop waits for the reader: the row before stays, and
// the line says what was stopped.
TEST_F(ShelfTest, CtrlCWhileWaitingForTheReaderKeepsTheRowsSoFar) {
  ASSERT_TRUE(make_rom(kNoSaveRam));
  ASSERT_TRUE(start({}, {"shelf"}));
  ASSERT_TRUE(program().expect(kSwap));
  program().signal(SIGINT);
  ASSERT_TRUE(program().exits_with(130));
  ASSERT_TRUE(reader().stop());
  EXPECT_THAT(program().transcript(),
              HasSubstr(kSwap + "\nInterrupted while waiting for the reader: the shelf holds "
                                "every cartridge before it.\n\nCartridges:       1\n"));
  EXPECT_EQ(shelf_rows(work()).size(), 2u);
}

// With --json one object a cartridge on standard output, as its row.
TEST_F(ShelfTest, JsonGivesOneObjectACartridge) {
  std::vector<std::string> options = {"--demo-title", "GAMMA"};
  options.insert(options.end(), kNoSaveRam.begin(), kNoSaveRam.end());
  ASSERT_TRUE(make_rom(options));
  ASSERT_TRUE(start({}, {"--json", "shelf", "here"}));
  ASSERT_TRUE(wait_for_errors(kSwap));
  ASSERT_TRUE(program().send_line("q"));
  ASSERT_TRUE(program().exits_with(0));
  ASSERT_TRUE(reader().stop());

  const std::vector<std::string> lines = lines_of(program().transcript());
  ASSERT_EQ(lines.size(), 1u) << program().transcript();
  nlohmann::json object = nlohmann::json::parse(lines[0]);
  EXPECT_THAT(object["date_time"].get<std::string>(),
              MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  object.erase("date_time");
  EXPECT_EQ(object, nlohmann::json({{"title", "GAMMA"},
                                    {"image_file", "GAMMA.gb"},
                                    {"size", 65536},
                                    {"sha1", sha1_of(read_file(rom()))},
                                    {"verdict", "none"},
                                    {"game", nullptr},
                                    {"save_file", nullptr},
                                    {"save_sha1", nullptr},
                                    {"trusted", true}}));
  EXPECT_THAT(program_error_lines(), HasSubstr("\nCartridges:       1\n"));
  EXPECT_TRUE(fs::exists(work() / "here" / "GAMMA.gb"));
}

// A shelf.csv that is no plain file is left alone, and no port is opened.
class ShelfCsvRefusedTest : public ShelfTest, public testing::WithParamInterface<const char *> {};

TEST_P(ShelfCsvRefusedTest, AndNoPortIsOpened) {
  const std::string what = GetParam();
  if (what == "folder") {
    fs::create_directories(work() / "shelf.csv");
  } else {
    write_file(scratch() / "elsewhere.csv", kCsvHeader + "\n");
    fs::create_symlink(scratch() / "elsewhere.csv", work() / "shelf.csv");
  }
  ASSERT_TRUE(start({}, {"shelf"}));
  ASSERT_TRUE(program().exits_with(2));
  ASSERT_TRUE(reader().stop());
  EXPECT_THAT(program().transcript(),
              HasSubstr("shelf.csv is no plain file (a link, a folder or a device): it is left "
                        "as it is, and no port was opened.\n"));
  EXPECT_FALSE(reader().logged("HEADER"));
  if (what == "link") {
    EXPECT_EQ(read_file(scratch() / "elsewhere.csv"), kCsvHeader + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Shelf, ShelfCsvRefusedTest, testing::Values("folder", "link"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

}  // namespace
