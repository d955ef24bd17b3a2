/*
 * Checks the CSV record of images step by step: the text of a field and of a row, the index from
 * SHA-1 to image file read back from such text, then shelf.csv itself on disk. Rows come from
 * row_of, and the file tests build what they expect with csv_row, so they lean on the row test,
 * which spells its text out by hand. A ScratchDir has to exist before a ShelfFile opens, as
 * shelf.csv is found in the working directory. The tally is counted in memory alone.
 */
#include "ravelquist/jobs/shelf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch.h"

namespace {

struct Field {
  const char *text;
  const char *written;
};

// Spreadsheets read each field back as it was, and never run one as a formula.
TEST(CsvField, QuotesWhatASpreadsheetWouldSplitAndGuardsFormulas) {
  // The guard goes in before the quotes: "-1,2" first becomes '-1,2 and is then quoted for its
  // comma. Only a sign at the start counts, so A=B stays as it is.
  const Field fields[] = {
      {"TETRIS", "TETRIS"},
      {"", ""},
      {"A,B", "\"A,B\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"TWO\nLINES", "\"TWO\nLINES\""},
      {" PADDED ", "\" PADDED \""},
      {"=HYPERLINK(1)", "'=HYPERLINK(1)"},
      {"+1", "'+1"},
      {"-1,2", "\"'-1,2\""},
      {"@SUM", "'@SUM"},
      {"A=B", "A=B"},
  };
  for (const Field &field : fields) EXPECT_EQ(csv_field(field.text), field.written) << field.text;
}

// A digit repeated 40 times has the length of a SHA-1 and tells rows apart at a glance. The save's
// fields stay as ShelfRow sets them.
ShelfRow row_of(const std::string &title, const std::string &image, char sha1_digit) {
  ShelfRow row;
  row.when = "2026-12-24 15:30:00";
  row.title = title;
  row.image_file = image;
  row.size = 32768;
  row.sha1 = std::string(40, sha1_digit);
  row.verdict = "not_listed";
  row.trusted = true;
  return row;
}

TEST(CsvRow, HoldsTheNineColumnsInTheHeadersOrder) {
  ShelfRow row = row_of("POKEMON, RED", "POKEMON, RED.gb", 'a');
  row.verdict = "verified";
  row.save_file = "POKEMON, RED.sav";
  row.save_sha1 = std::string(40, 'b');
  EXPECT_EQ(csv_row(row), "2026-12-24 15:30:00,\"POKEMON, RED\",\"POKEMON, RED.gb\",32768," +
                              std::string(40, 'a') + ",verified,\"POKEMON, RED.sav\"," +
                              std::string(40, 'b') + ",yes\n");
  row.trusted = false;
  EXPECT_EQ(csv_row(row).substr(csv_row(row).size() - 4), ",no\n");
}

// The index reads back what the rows wrote, however their names are quoted.
TEST(ShelfIndex, FindsEachImageByItsSha1AndPassesOverWhatItCannotRead) {
  // Digit 1 is used twice, and the later row's file must win. The short row must not swallow the
  // row after it, nor the line break inside a quoted title end its row.
  const std::string csv = std::string(SHELF_CSV_HEADER) +
                          csv_row(row_of("A,\"B\"", "A,\"B\".gb", '1')) +
                          csv_row(row_of("=CMD", "=CMD.gb", '2')) + "a row cut short,\n" +
                          csv_row(row_of("LINE\nBREAK", "LINE BREAK.gb", '3')) +
                          csv_row(row_of("AGAIN", "A,\"B\" (2).gb", '1'));
  const std::map<std::string, std::string> index = shelf_index(csv);
  EXPECT_EQ(index, (std::map<std::string, std::string>{
                       {std::string(40, '1'), "A,\"B\" (2).gb"},
                       {std::string(40, '2'), "=CMD.gb"},
                       {std::string(40, '3'), "LINE BREAK.gb"},
                   }));
}

TEST(ShelfFile, StartsWithTheHeaderAndAddsEachRowToWhatWasThere) {
  ScratchDir scratch;
  {
    // The block ends this ShelfFile before the next one opens, so that one can know ONE only from
    // the disk.
    ShelfFile shelf;
    ASSERT_EQ(shelf.open(), std::nullopt);
    ASSERT_TRUE(shelf.add(row_of("ONE", "ONE.gb", '1')).ok());
    EXPECT_EQ(shelf.image_with(std::string(40, '1')), "ONE.gb");
  }
  const std::string first = read_file("shelf.csv");
  EXPECT_EQ(first, SHELF_CSV_HEADER + csv_row(row_of("ONE", "ONE.gb", '1')));

  // A later run knows the earlier rows, and adds after them.
  ShelfFile shelf;
  ASSERT_EQ(shelf.open(), std::nullopt);
  EXPECT_EQ(shelf.image_with(std::string(40, '1')), "ONE.gb");
  EXPECT_EQ(shelf.image_with(std::string(40, '2')), std::nullopt);
  ASSERT_TRUE(shelf.add(row_of("TWO", "TWO.gb", '2')).ok());
  EXPECT_EQ(read_file("shelf.csv"), first + csv_row(row_of("TWO", "TWO.gb", '2')));
  // One entry in the folder means that no helper file was left beside shelf.csv.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ShelfFile, RefusesAShelfCsvThatIsNoPlainFile) {
  ScratchDir scratch;
  std::filesystem::create_directory("shelf.csv");
  ShelfFile shelf;
  EXPECT_EQ(shelf.open(), "shelf.csv is no plain file (a link, a folder or a device): it is left "
                          "as it is, and no port was opened.");
}

TEST(ShelfTally, CountsEachColumnAndKeepsTheWorstStatus) {
  ShelfTally tally;
  ShelfRow verified = row_of("A", "A.gb", '1');
  verified.verdict = "verified";
  verified.save_file = "A.sav";
  ShelfRow untrusted = row_of("B", "B.gb", '2');
  untrusted.trusted = false;
  ShelfRow bad = row_of("C", "C.gb", '3');
  bad.verdict = "bad_dump";
  tally.count(verified, 0);
  // The worst status comes second, so keeping the first (0) or the last (3) would fail.
  tally.count(bad, 4);
  tally.count(untrusted, 3);
  EXPECT_EQ(tally_table(tally),
            "Cartridges:       3\nVerified:         1\nNot in the lists: 1\n"
            "Untrusted:        1\nSaves:            1\n");
  EXPECT_EQ(tally.exit_status, 4);
}

}  // namespace
