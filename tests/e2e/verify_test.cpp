// `ravelquist verify` on image files alone, on both builds: the lines and
// the exit status for a folder of images of every kind, --rename with a
// save that goes along, --missing, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "crc_forgery.h"
#include "e2e_test.h"
#include "scratch.h"
#include "simulator/demo_cartridge.h"
#include "test_lists.h"

namespace {

namespace fs = std::filesystem;

// The title is the only setting changed from the defaults, so it alone tells one test image from
// another. The bytes come back as a string because the tests write, compare and hash files as
// strings.
std::string demo_image(const std::string &title) {
  sim::DemoSettings settings;
  settings.title = title;
  const sim::Bytes image = sim::make_demo_image(settings);
  return std::string(image.begin(), image.end());
}

DumpDigest digest_of_text(const std::string &image) {
  return digest_of(std::vector<unsigned char>(image.begin(), image.end()));
}

// One game of the list that list_of() writes. An empty `status` means no status attribute; it must
// not be null, since list_of() reads its first character.
struct Listed {
  std::string game;
  std::string image;
  const char *status = "";
};

// Each entry's size and checksums are computed from the image itself, so a file written with the
// same bytes matches it exactly. The header name is the set name that --missing is given. Names go
// into the XML unescaped: a game with &, < or a double quote would break the list.
std::string list_of(const std::vector<Listed> &games) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<datafile>\n  <header><name>Nintendo - Game Boy</name></header>\n";
  for (const Listed &listed : games) {
    const DumpDigest digest = digest_of_text(listed.image);
    // With status "baddump" the entry ends in status="baddump"/>; with an empty one it goes
    // straight from sha1 to the closing.
    text += "  <game name=\"" + listed.game + "\"><rom name=\"" + listed.game + ".gb\" size=\"" +
            std::to_string(digest.size) + "\" crc=\"" + crc_hex(digest) + "\" sha1=\"" +
            sha1_hex(digest) + "\"" +
            (*listed.status != '\0' ? std::string(" status=\"") + listed.status + "\"" : "") +
            "/></game>\n";
  }
  return text + "</datafile>\n";
}

// Bare file names, not paths, of this folder alone. A set, because directory iteration has no
// fixed order and the comparison must not depend on it.
std::set<std::string> names_in(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The images and the list they are checked against. The three games listed differ on purpose:
// Tetris is good, Zelda is marked as a bad dump, and Alleyway is never written as a file. mine_ is
// in no list. A test calls put_list() itself, so it can also run the program without one.
class VerifyTest : public EndToEndTest {
 protected:
  const std::string tetris_ = demo_image("TETRIS");
  const std::string zelda_ = demo_image("ZELDA");
  const std::string mine_ = demo_image("HOMEBREW");
  void put_list() {
    write_file(work() / "gb.dat", list_of({{"Tetris (World) (Rev 1)", tetris_},
                                           {"Zelda (USA)", zelda_, "baddump"},
                                           {"Alleyway (World)", demo_image("ALLEYWAY")}}));
  }
};

// The lines are expected in order of file name, not in the order written here. gb.dat lies in the
// same folder but is not counted among the 4 images. "no cartridge" is 12 characters, hence the 12
// bytes reported for tiny.gb.
TEST_F(VerifyTest, EachImageGetsItsLineAndTheWorstVerdictItsStatus) {
  put_list();
  write_file(work() / "tetris.gb", tetris_);
  write_file(work() / "zelda.gb", zelda_);
  write_file(work() / "mine.gbc", mine_);
  write_file(work() / "tiny.gb", "no cartridge");
  const DumpDigest mine = digest_of_text(mine_);
  start_program_with({"verify"});
  ASSERT_TRUE(program().expect(
      "mine.gbc: Not in the known-good lists: CRC32 " + crc_hex(mine) + ", SHA-1 " +
      sha1_hex(mine) + ". A bad read, or a cartridge the lists do not know.\n"
      "tetris.gb: Verified: Tetris (World) (Rev 1) (gb.dat).\n"
      "tiny.gb: not an image: it is too small to hold a cartridge header (12 bytes).\n"
      "zelda.gb: Matches Zelda (USA), which the list marks as a bad dump.\n"
      "4 images: 1 verified, 1 bad or differing, 1 not in the lists, 1 not an image.\n"));
  ASSERT_TRUE(program().exits_with(4));
  // The count is of the list's entries, so Alleyway is in it although no image of it is there.
  EXPECT_EQ(program_error_lines(), "Known-good list: gb.dat (3 entries).\n");

  // The worst wins: 3 without the bad dump, 0 for the verified one alone.
  start_program_with({"verify", "tetris.gb", "tiny.gb"});
  ASSERT_TRUE(program().exits_with(3));
  start_program_with({"verify", "tetris.gb"});
  ASSERT_TRUE(program().expect("tetris.gb: Verified: Tetris (World) (Rev 1) (gb.dat).\n"
                               "1 image: 1 verified.\n"));
  ASSERT_TRUE(program().exits_with(0));
}

// Two files hold the same image, so both claim one list name. TETRIS.gb is handled first, as
// capitals sort before small letters, and takes the name; copy.gb then finds it in use.
TEST_F(VerifyTest, RenameGivesTheListNameAndTheSaveGoesAlong) {
  put_list();
  fs::create_directory(work() / "shelf");
  write_file(work() / "shelf" / "TETRIS.gb", tetris_);
  write_file(work() / "shelf" / "TETRIS.sav", "the save");
  write_file(work() / "shelf" / "copy.gb", tetris_);
  // The Windows build prints paths with a backslash, so the expected lines are put together per
  // lane.
  const std::string separator = lane() == Lane::wine ? "\\" : "/";
  const std::string shelf = "shelf" + separator;
  start_program_with({"verify", "--rename", "shelf"});
  ASSERT_TRUE(program().expect(
      shelf + "TETRIS.gb: Verified: Tetris (World) (Rev 1) (gb.dat).\n"
      "Renamed " + shelf + "TETRIS.gb to " + shelf + "Tetris (World) (Rev 1).gb.\n"
      "Renamed " + shelf + "TETRIS.sav to " + shelf + "Tetris (World) (Rev 1).sav.\n" +
      shelf + "copy.gb: Verified: Tetris (World) (Rev 1) (gb.dat).\n" +
      shelf + "Tetris (World) (Rev 1).gb already holds the same bytes as " + shelf +
      "copy.gb: both are left as they are.\n"
      "2 images: 2 verified.\n"));
  ASSERT_TRUE(program().exits_with(0));
  // The whole folder is compared: the old TETRIS names must be gone, and copy.gb must be neither
  // renamed nor deleted.
  EXPECT_EQ(names_in(work() / "shelf"),
            (std::set<std::string>{"Tetris (World) (Rev 1).gb", "Tetris (World) (Rev 1).sav",
                                   "copy.gb"}));
  EXPECT_EQ(read_file(work() / "shelf" / "Tetris (World) (Rev 1).sav"), "the save");
}

// put_list() writes Zelda before Alleyway, but the missing games are expected by name. Of the 3
// entries only Tetris counts as held.
TEST_F(VerifyTest, MissingListsTheGamesOfTheSetNotHeld) {
  put_list();
  write_file(work() / "tetris.gb", tetris_);
  write_file(work() / "zelda.gb", zelda_);  // a bad dump holds no game
  start_program_with({"verify", "--missing", "Nintendo - Game Boy"});
  ASSERT_TRUE(program().expect("Alleyway (World)\nZelda (USA)\nhave 1 of 3\n"));
  ASSERT_TRUE(program().exits_with(0));

  start_program_with({"verify", "--missing", "Nintendo - Virtual Boy"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_NE(program_error_lines(1).find("ravelquist: no known-good list holds the set \"Nintendo "
                                        "- Virtual Boy\"; they hold: Nintendo - Game Boy.\n"),
            std::string::npos)
      << program_error_lines(1);
}

// Nothing is checked when a name given is not there or no list is: a
// verdict without a list would only say "not in the lists" of everything.
TEST_F(VerifyTest, AMissingFileOrNoListIsRefusedBeforeAnythingIsChecked) {
  // This first run needs a folder without any list, so put_list() has to come after it.
  write_file(work() / "tetris.gb", tetris_);
  start_program_with({"verify", "tetris.gb"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_EQ(program_error_lines(),
            "ravelquist: no known-good list to check against: put a list (*.dat) in the working "
            "folder, or name one with --dat.\n");

  put_list();
  start_program_with({"verify", "tetris.gb", "gone.gb"});
  ASSERT_TRUE(program().exits_with(2));
  // rfind from position 0 gives 0 only when the text starts with this, so the rest of the usage
  // line is left open.
  EXPECT_EQ(program_error_lines(1).rfind("ravelquist: verify: there is no file or folder gone.gb; "
                                         "usage: ravelquist ", 0),
            0u)
      << program_error_lines(1);
  // tetris.gb would verify, so an empty transcript shows that the missing gone.gb stopped the run
  // before the first verdict.
  EXPECT_EQ(program().transcript(), "");

  start_program_with({"verify", "--json", "tetris.gb"});
  // The expected text stops after the list's name, leaving later fields free to change. The
  // exit_status inside it must agree with the one the process ends with.
  ASSERT_TRUE(program().expect("{\"command\":\"verify\",\"exit_status\":0,\"images\":[{\"file\":"
                               "\"tetris.gb\",\"verdict\":\"verified\",\"game\":\"Tetris (World) "
                               "(Rev 1)\",\"list\":\"gb.dat\""));
  ASSERT_TRUE(program().exits_with(0));
}

}  // namespace
