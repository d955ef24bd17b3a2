/*
 * Checks how image files are compared with known-good lists, renamed to their list names and
 * counted against a set. ROMs are generated in memory; entry() takes the size, CRC32 and SHA-1
 * from one, and list_of() turns entries into a list. A test writes the same ROMs to files in a
 * scratch folder, runs them through checked(), and hands the results to checked_line,
 * rename_to_list_names or set_holdings. Inside a folder the results come in file name order and
 * the tests pick them by index, so adding a file to a test can shift those indexes.
 */
#include "ravelquist/jobs/verify_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "crc_forgery.h"
#include "scratch.h"
#include "test_rom.h"
#include "this_system.h"

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> bytes_of(const std::string &text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

DumpDigest digest_of_text(const std::string &image) { return digest_of(bytes_of(image)); }

KnownGoodEntry entry(const std::string &game, const std::string &rom, const std::string &image,
                     bool bad_dump = false) {
  // The digest comes from the image itself, so a file written from the same text matches on size,
  // CRC32 and SHA-1 alike. A mismatch has to be made on purpose, by changing the bytes or the
  // entry afterwards.
  const DumpDigest digest = digest_of_text(image);
  KnownGoodEntry listed;
  listed.game = game;
  listed.rom = rom;
  listed.size = digest.size;
  listed.crc32 = digest.crc32;
  listed.sha1 = digest.sha1;
  listed.bad_dump = bad_dump;
  return listed;
}

KnownGoodList list_of(std::vector<KnownGoodEntry> entries,
                      const std::string &set = "Nintendo - Game Boy") {
  // Tests may give entries in any order; the list holds them ordered by lookup_key.
  std::sort(entries.begin(), entries.end(), [](const KnownGoodEntry &a, const KnownGoodEntry &b) {
    return lookup_key(a) < lookup_key(b);
  });
  return KnownGoodList{"gb.dat", std::move(entries), set};
}

// Distinct images: ROMs of distinct sizes, each with its header right.
const std::string kTetris = make_test_rom(32768, 0);
const std::string kZelda = make_test_rom(65536, 1);
const std::string kMario = make_test_rom(131072, 2);
// Despite its name, one test below does list this ROM, as a bad dump.
const std::string kUnlisted = make_test_rom(262144, 3);

std::string with_header_checksum_broken(std::string rom) {
  // 0x14D holds the header checksum. XOR with 0x55 changes the byte whatever it was, and the
  // global checksum adds this byte up too, so both checks fail afterwards.
  rom[0x14D] = static_cast<char>(rom[0x14D] ^ 0x55);
  return rom;
}

std::vector<CheckedImage> checked(const std::vector<std::string> &given,
                                  const std::vector<KnownGoodList> &lists) {
  std::vector<CheckedImage> images;
  // An empty `given` stands for the working folder. Names that do not exist are dropped here, so a
  // mistyped one shows only as an image too few.
  for (const std::string &file : images_to_check(given).files) {
    images.push_back(check_image(file, lists));
  }
  return images;
}

std::set<std::string> names_here() {
  std::set<std::string> names;
  // Folders and links are named as well, but a folder's contents are not.
  for (const auto &found : fs::directory_iterator(".")) names.insert(found.path().filename().string());
  return names;
}

}  // namespace

// One folder with an image of every kind, the lines they get and the
// standing that the exit status comes from.
TEST(VerifyImages, EachImageGetsTheListsVerdictAndItsOwnHeadersFindings) {
  ScratchDir scratch;
  // The same size and CRC32 as the listed Mario, but other bytes.
  std::vector<unsigned char> twin = bytes_of(kMario);
  // The flipped byte changes both sums. with_crc32 then brings back the CRC32 of the real Mario,
  // so only the SHA-1 can tell the two apart.
  twin[0x4000] ^= 0xFF;
  twin = with_crc32(twin, digest_of_text(kMario).crc32);
  const std::string mario_twin(twin.begin(), twin.end());
  const std::vector<KnownGoodList> lists = {list_of({
      entry("Tetris (World) (Rev 1)", "Tetris (World) (Rev 1).gb", kTetris),
      entry("Zelda (USA)", "Zelda (USA).gb", kZelda, true),
      entry("Mario (World)", "Mario (World).gb", kMario),
  })};
  fs::create_directory("shelf");
  fs::create_directory("shelf/deeper");
  write_file("shelf/tetris.gb", kTetris);
  write_file("shelf/zelda.GBC", kZelda);
  write_file("shelf/mario.gb", mario_twin);
  write_file("shelf/mine.gb", with_header_checksum_broken(kUnlisted));
  write_file("shelf/tiny.gb", "not a cartridge");
  write_file("shelf/notes.txt", kTetris);        // not an image's name
  write_file("shelf/deeper/other.gb", kTetris);  // not directly in the folder
  write_file("loose.rom", kTetris);              // a file given is checked whatever its name

  const std::vector<CheckedImage> images = checked({"shelf", "loose.rom"}, lists);
  struct Expected {
    const char *line_start;
    ImageStanding standing;
  };
  // The lines show paths with the system's own separator. make_preferred turns "a/b" into the
  // local form, and the character at index 1 is that separator.
  const std::string sep = fs::path("a/b").make_preferred().string().substr(1, 1);
  // In file name order, as the results come. notes.txt and the image in the subfolder must not
  // appear, and loose.rom, given after the folder, is the one result beyond this table.
  const std::vector<Expected> expected = {
      {"mario.gb: CRC32 matches Mario (World) but SHA-1 does not", ImageStanding::differs},
      {"mine.gb: Not in the known-good lists: CRC32 ", ImageStanding::not_listed},
      {"tetris.gb: Verified: Tetris (World) (Rev 1) (gb.dat).", ImageStanding::verified},
      {"tiny.gb: not an image: it is too small to hold a cartridge header (15 bytes).",
       ImageStanding::not_listed},
      {"zelda.GBC: Matches Zelda (USA), which the list marks as a bad dump.",
       ImageStanding::differs},
  };
  ASSERT_EQ(images.size(), expected.size() + 1);
  for (size_t at = 0; at < expected.size(); ++at) {
    const std::string line = checked_line(images[at]);
    // Only the opening is compared, because a line may go on, as that of mine.gb does with its
    // CRC32 and its header's findings.
    EXPECT_EQ(line.rfind(std::string("shelf") + sep + expected[at].line_start, 0), 0u) << line;
    EXPECT_EQ(images[at].standing(), expected[at].standing) << line;
  }
  EXPECT_EQ(checked_line(images.back()), "loose.rom: Verified: Tetris (World) (Rev 1) (gb.dat).");
  const std::string mine = checked_line(images[1]);
  EXPECT_EQ(mine.substr(mine.find(". Its own header")),
            ". Its own header: the header checksum fails, the global checksum fails.");
  // Verified are tetris.gb and loose.rom; bad or differing are the forged Mario and the bad dump
  // of Zelda. tiny.gb has the standing not_listed like mine.gb, but the summary counts it apart,
  // as no image.
  EXPECT_EQ(summary_line(images),
            "6 images: 2 verified, 2 bad or differing, 1 not in the lists, 1 not an image.");
}

TEST(VerifyImages, TheWorkingFolderIsTheDefaultAndAMissingNameIsSaid) {
  ScratchDir scratch;
  write_file("b.gbc", kZelda);
  write_file("a.gb", kTetris);
  write_file("list.dat", "");
  // list.dat is passed over: a folder gives up only files with an image's name, while a file named
  // outright is taken whatever it is called.
  EXPECT_EQ(images_to_check({}).files, (std::vector<std::string>{"a.gb", "b.gbc"}));
  const ImagesToCheck named = images_to_check({"a.gb", "gone.gb", "gone"});
  // A missing name does not stop the others: a.gb is still taken, and the missing ones keep the
  // order in which they were given.
  EXPECT_EQ(named.files, (std::vector<std::string>{"a.gb"}));
  EXPECT_EQ(named.missing, (std::vector<std::string>{"gone.gb", "gone"}));
}

// A verified image takes its list name, and its save and report go with it.
TEST(VerifyRename, AVerifiedImageTakesItsListNameWithItsSaveAndReport) {
  ScratchDir scratch;
  const std::vector<KnownGoodList> lists = {
      list_of({entry("Tetris (World) (Rev 1)", "Tetris (World) (Rev 1).gb", kTetris),
               entry("Mario (World)", "Mario (World).gb", kMario)})};
  write_file("TETRIS.gb", kTetris);
  write_file("TETRIS.sav", "the save");
  write_file("TETRIS.gb.txt", "the report");
  write_file("unknown.gb", kUnlisted);
  write_file("Mario (World).gb", kMario);  // already its list name

  std::vector<CheckedImage> images = checked({}, lists);
  // The outcome is written into the images themselves, as `renamed_to` and `rename_lines`, so they
  // are read again after this call.
  rename_to_list_names(images);
  // The save swaps the image's extension for .sav, while the report adds .txt to the whole name:
  // TETRIS.sav, but TETRIS.gb.txt. unknown.gb is in no list and keeps its name.
  EXPECT_EQ(names_here(), (std::set<std::string>{"Mario (World).gb", "Tetris (World) (Rev 1).gb",
                                                 "Tetris (World) (Rev 1).sav",
                                                 "Tetris (World) (Rev 1).gb.txt", "unknown.gb"}));
  EXPECT_EQ(read_file("Tetris (World) (Rev 1).sav"), "the save");
  EXPECT_EQ(read_file("Tetris (World) (Rev 1).gb.txt"), "the report");
  // Capitals sort before small letters: "Mario (World).gb" is 0, TETRIS.gb is 1 and unknown.gb is
  // 2.
  const CheckedImage &tetris = images[1];
  ASSERT_EQ(tetris.renamed_to, std::optional<std::string>("Tetris (World) (Rev 1).gb"));
  EXPECT_EQ(tetris.rename_lines,
            (std::vector<std::string>{"Renamed TETRIS.gb to Tetris (World) (Rev 1).gb.",
                                      "Renamed TETRIS.sav to Tetris (World) (Rev 1).sav.",
                                      "Renamed TETRIS.gb.txt to Tetris (World) (Rev 1).gb.txt."}));
  // Mario already has its list name, so nothing is done and nothing is said.
  EXPECT_FALSE(images[0].renamed_to);
  EXPECT_TRUE(images[0].rename_lines.empty());
}

// A name taken by the same bytes leaves both files; one taken by other
// bytes keeps that file under its dated name, with its save, and an image
// checked at that name is still found where it went.
TEST(VerifyRename, ANameTakenIsNeverReplaced) {
  ScratchDir scratch;
  const std::vector<KnownGoodList> lists = {
      list_of({entry("Tetris (World)", "Tetris (World).gb", kTetris),
               entry("Zelda (USA)", "Zelda (USA).gb", kZelda)})};
  write_file("copy.gb", kTetris);
  write_file("Tetris (World).gb", kTetris);
  write_file("Zelda (USA).gb", kUnlisted);
  write_file("Zelda (USA).sav", "the other save");
  write_file("a-zelda.gb", kZelda);

  std::vector<CheckedImage> images = checked({}, lists);
  ASSERT_EQ(images.size(), 4u);
  rename_to_list_names(images);
  // Sorted: "Tetris (World).gb", "Zelda (USA).gb", "a-zelda.gb", "copy.gb".
  const CheckedImage &zelda = images[2];
  // Three files move but only two lines are given: the save that goes aside with the earlier image
  // has none of its own.
  ASSERT_EQ(zelda.rename_lines.size(), 2u);
  const std::string kept = zelda.rename_lines[0];
  const std::string opening = "Kept the earlier Zelda (USA).gb as ";
  ASSERT_EQ(kept.rfind(opening + "Zelda (USA).", 0), 0u) << kept;
  // The date is not known beforehand, so the name is cut out of the line: what follows the
  // opening, less the 1 character of the closing full stop.
  const std::string dated_name = kept.substr(opening.size(), kept.size() - opening.size() - 1);
  // Taking off 3 characters removes ".gb", so the save set aside must carry the same date as its
  // image.
  const std::string dated_save = dated_name.substr(0, dated_name.size() - 3) + ".sav";
  EXPECT_EQ(zelda.rename_lines[1], "Renamed a-zelda.gb to Zelda (USA).gb.");
  EXPECT_EQ(read_file("Zelda (USA).gb"), kZelda);
  EXPECT_EQ(read_file(dated_name), kUnlisted);
  EXPECT_EQ(read_file(dated_save), "the other save");
  EXPECT_EQ(images[3].rename_lines,
            (std::vector<std::string>{"Tetris (World).gb already holds the same bytes as copy.gb: "
                                      "both are left as they are."}));
  EXPECT_FALSE(images[3].renamed_to);
  EXPECT_EQ(read_file("copy.gb"), kTetris);
  // copy.gb, the two list names, and the dated image with its dated save make 5. The name
  // a-zelda.gb is gone.
  EXPECT_EQ(names_here().size(), 5u);
}

// A link is neither renamed nor replaced: the file it leads to stays as it was.
TEST(VerifyRename, NeverRenamesOrReplacesALink) {
  if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir scratch;
  const std::vector<KnownGoodList> lists = {
      list_of({entry("Tetris (World)", "Tetris (World).gb", kTetris),
               entry("Zelda (USA)", "Zelda (USA).gb", kZelda)})};
  fs::create_directory("kept");
  write_file("kept/tetris.gb", kTetris);
  write_file("kept/other.gb", kUnlisted);
  // The two links try both sides of a rename: this one is a verified image that is itself a link,
  // the next stands at the name that zelda.gb would take.
  make_link("kept/tetris.gb", "linked.gb");
  make_link("kept/other.gb", "Zelda (USA).gb");
  write_file("zelda.gb", kZelda);
  std::vector<CheckedImage> images = checked({}, lists);
  ASSERT_EQ(images.size(), 3u);  // "Zelda (USA).gb", "linked.gb", "zelda.gb"
  rename_to_list_names(images);
  EXPECT_EQ(images[1].rename_lines,
            std::vector<std::string>{"Left linked.gb as it is: it is no plain file."});
  EXPECT_EQ(images[2].rename_lines,
            std::vector<std::string>{"Left zelda.gb as it is: Zelda (USA).gb stands there and is "
                                     "not a file to move aside."});
  EXPECT_EQ(names_here(), (std::set<std::string>{"Zelda (USA).gb", "kept", "linked.gb",
                                                 "zelda.gb"}));
  // A rename that wrote through the link would have put Zelda's bytes in this file.
  EXPECT_EQ(read_file("kept/other.gb"), kUnlisted);
  EXPECT_TRUE(fs::is_symlink("Zelda (USA).gb"));
}

// Whatever a list calls a ROM, the name stays a plain one in the image's folder.
TEST(VerifyRename, AHostileListNameStaysInTheFolder) {
  ScratchDir scratch;
  fs::create_directory("in");
  const std::vector<KnownGoodList> lists = {list_of({
      entry("Up", "../../up.gb", kTetris),
      entry("Down", "sub/dir\\x.gb", kZelda),
      entry("Dots", "..", kMario),
  })};
  write_file("in/a.gb", kTetris);
  write_file("in/b.gb", kZelda);
  write_file("in/c.gb", kMario);
  std::vector<CheckedImage> images = checked({"in"}, lists);
  rename_to_list_names(images);
  std::set<std::string> names;
  for (const auto &found : fs::directory_iterator("in")) names.insert(found.path().filename().string());
  // Slash and backslash each become an underscore, so "../../up.gb" turns into ".._.._up.gb". Its
  // dots are harmless inside a longer name and stay, but a name that is just ".." becomes "__".
  EXPECT_EQ(names, (std::set<std::string>{".._.._up.gb", "sub_dir_x.gb", "__"}));
  EXPECT_EQ(names_here(), (std::set<std::string>{"in"}));
}

TEST(VerifyMissing, TheGamesOfTheSetNotHeldAreListedSorted) {
  ScratchDir scratch;
  KnownGoodEntry crc_only = entry("Mario (World)", "Mario (World).gb", kMario);
  // Without a SHA-1 in the entry, size and CRC32 are enough for m.gb to count as held.
  crc_only.sha1.reset();
  KnownGoodList gb = list_of({entry("Zelda (USA)", "Zelda (USA).gb", kZelda),
                              entry("Tetris (World)", "Tetris (World).gb", kTetris), crc_only,
                              entry("Bad (Europe)", "Bad (Europe).gb", kUnlisted, true),
                              entry("Alleyway (World)", "Alleyway.gb", make_test_rom(16384))});
  // Lists the bytes of Tetris again under another set. "Color (Japan)" must stay out of the
  // results below, although the set asked for is the beginning of this set's name.
  KnownGoodList gbc = list_of({entry("Color (Japan)", "Color.gbc", kTetris)},
                              "Nintendo - Game Boy Color");
  write_file("t.gb", kTetris);
  write_file("m.gb", kMario);
  // The entry for these bytes is marked as a bad dump, so having the file does not count as
  // holding the game, and "Bad (Europe)" stays among the missing.
  write_file("bad.gb", kUnlisted);
  const std::vector<KnownGoodList> lists = {gb, gbc};
  const std::vector<CheckedImage> images = checked({}, lists);
  const SetHoldings holdings = set_holdings(lists, "Nintendo - Game Boy", images);
  EXPECT_TRUE(holdings.set_found);
  EXPECT_EQ(holdings.missing,
            (std::vector<std::string>{"Alleyway (World)", "Bad (Europe)", "Zelda (USA)"}));
  // Held are Tetris and Mario; with the three missing they make the 5 games of the set.
  EXPECT_EQ(holdings.held, 2u);
  EXPECT_EQ(holdings.games, 5u);
  // A set that no list carries is told by `set_found`, so a caller must look at it before trusting
  // the counts.
  EXPECT_FALSE(set_holdings(lists, "Nintendo - Game Boy Advance", images).set_found);
}
