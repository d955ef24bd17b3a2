/*
 * Writes small list files into a scratch folder, has the program find and load them, and compares
 * the lines it tells with the expected ones, word for word. The helpers at the top build list
 * texts whose line numbers are known in advance, because a refused list is reported with the line
 * where reading stopped. Most tests look only at the told lines; the last one looks at the loaded
 * entries themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ravelquist/known_good/list_loader.h"
#include "scratch.h"
#include "test_lists.h"
#include "this_system.h"

namespace {

// Starts with a space so that it can follow a closing quote directly. The rom group opens and
// closes on one line, so it shifts no line number.
const std::string ROM = " rom ( name \"t.gb\" size 32768 crc 46df91ad )";

// Drops the loaded lists and keeps what was told, one line for each file.
std::string load(const std::vector<std::string> &files) {
  std::string told;
  load_lists(files, &told);
  return told;
}

// A list of one game whose groups nest `levels` deep, each level opened on
// the line of its number.
std::string nested_clrmamepro(int levels) {
  std::string text = "game ( name \"A\"" + ROM + "\n";
  for (int level = 2; level <= levels; ++level) text += "x (\n";
  // All closing brackets share one line, and the last one, added in the return, closes the game
  // group.
  for (int level = 2; level <= levels; ++level) text += ")";
  return text + " )\n";
}

std::string nested_logiqx(int levels) {
  // Here <datafile> is level 1 and <game> level 2, each on the line of its number, so the filling
  // elements start at level 3.
  std::string text = "<datafile>\n<game name=\"A\"><rom size=\"1\" crc=\"00000000\"/>\n";
  for (int level = 3; level <= levels; ++level) text += "<x>\n";
  for (int level = 3; level <= levels; ++level) text += "</x>";
  return text + "</game></datafile>\n";
}

}  // namespace

TEST(ListFiles, FindsEveryDatInTheWorkingFolderSortedThenTheGivenOnes) {
  ScratchDir scratch;
  // A.DAT must be found although its ending is in capitals, while c.dat.txt must not, as .dat is
  // not its ending.
  for (const char *name : {"b.dat", "A.DAT", "c.dat.txt", "notes.txt"}) write_file(name, "");
  // A folder is left out of the search even when its name ends in .dat.
  std::filesystem::create_directory("folder.dat");
  std::filesystem::create_directory("elsewhere");
  write_file("elsewhere/x.dat", "");
  // "./b.dat" names a file the search has already found, so it appears once. A given file that
  // does not exist stays in the result, which leaves it to the loading to report it.
  EXPECT_EQ(find_list_files({"elsewhere/x.dat", "./b.dat", "missing.dat"}),
            (std::vector<std::string>{"A.DAT", "b.dat", "elsewhere/x.dat", "missing.dat"}));
}

TEST(ListFiles, AListThatCannotBeUsedGetsOneLineAndTheNextOneStillLoads) {
  ScratchDir scratch;
  struct Bad {
    const char *file, *text, *line;
  };
  const Bad bad[] = {
      {"zero.dat", "", "Known-good list: zero.dat skipped, line 1: the file is empty."},
      {"blank.dat", "\n \n\t\n", "Known-good list: blank.dat skipped, line 1: the file is empty."},
      {"no_games.dat", "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n)\n",
       "Known-good list: no_games.dat skipped, line 4: it holds no games."},
      {"truncated.dat", "game (\n\tname \"Tetris\"\n\trom ( name \"t.gb\" size 32768",
       "Known-good list: truncated.dat skipped, line 3: the list ends inside the group opened on "
       "line 3."},
      {"unclosed.dat", "game (\n\tname \"Tetris\n\trom ( size 1 crc 00000000 )\n)\n",
       "Known-good list: unclosed.dat skipped, line 2: a quoted string is not closed on its line."},
      {"bad_size.dat", "game (\n\tname \"Tetris\"\n\trom ( size 32k crc 46df91ad )\n)\n",
       "Known-good list: bad_size.dat skipped, line 3: the size \"32k\" is not a whole number."},
      {"bad_crc.dat", "game ( name \"Tetris\"\n rom ( size 1 crc 46df91a ) )\n",
       "Known-good list: bad_crc.dat skipped, line 2: the crc \"46df91a\" is not 8 hex digits."},
      {"bad_sha1.dat", "game ( name \"Tetris\"\n rom ( size 1 crc 46df91ad sha1 abc ) )\n",
       "Known-good list: bad_sha1.dat skipped, line 2: the sha1 \"abc\" is not 40 hex digits."},
      {"bad_escape.dat", "game ( name \"C:\\games\" )\n",
       "Known-good list: bad_escape.dat skipped, line 1: a quoted string holds an unknown \\ "
       "escape."},
      {"stray.dat", "game ( name \"A\" )\n)\n",
       "Known-good list: stray.dat skipped, line 2: a section must start with its name."},
      {"truncated.xml.dat", "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"A\">\n<rom size=\"1\"",
       "Known-good list: truncated.xml.dat skipped, line 4: the XML is malformed (error parsing element "
       "attribute)."},
      {"bad_size.xml.dat",
       "<datafile>\n<game name=\"A\">\n<rom size=\"-1\" crc=\"00000000\"/>\n</game>\n</datafile>\n",
       "Known-good list: bad_size.xml.dat skipped, line 3: the size \"-1\" is not a whole number."},
      {"bad_sha1.xml.dat",
       "<datafile>\n<game name=\"A\">\n<rom size=\"1\" crc=\"00000000\" sha1=\"xyz\"/>\n</game>\n"
       "</datafile>\n",
       "Known-good list: bad_sha1.xml.dat skipped, line 3: the sha1 \"xyz\" is not 40 hex digits."},
      {"other.xml.dat", "<?xml version=\"1.0\"?>\n<html></html>\n",
       "Known-good list: other.xml.dat skipped, line 3: it is XML but not a <datafile> list."},
  };
  std::vector<std::string> files;
  std::string expected;
  // good.dat follows each bad list, so a fault that leaked into the next load would show at once.
  // It is written only after this loop, which is early enough because nothing is loaded before the
  // end.
  for (const Bad &b : bad) {
    write_file(b.file, b.text);
    files.push_back(b.file);
    expected += std::string(b.line) + "\n";
    files.push_back("good.dat");
    expected += "Known-good list: good.dat (1 entry).\n";
  }
  write_file("good.dat", "game ( name \"Tetris\"" + ROM + " )\n");
  files.push_back("missing.dat");
  // No line number here, since the file was never opened; the reason is the system's own text.
  expected += "Known-good list: missing.dat skipped: cannot be opened: No such file or directory.\n";
  EXPECT_EQ(load(files), expected);
}

TEST(ListFiles, KeepsTheGameBoySetsOfAListAndAListThatNamesNoSetWhole) {
  ScratchDir scratch;
  const std::string game = "game ( name \"A\"" + ROM + " )\n";
  // A section's name counts for all games after it until the next section. The two Advance games
  // and the one of Game Gear drop out; one Game Boy game and two Game Boy Color games make the 3
  // entries.
  write_file("sections.dat",
             "clrmamepro ( name \"Nintendo - Game Boy Advance\" )\n" + game + game +
                 "clrmamepro ( name \"Nintendo - Game Boy\" )\n" + game +
                 "clrmamepro ( name \"Sega - Game Gear\" )\n" + game +
                 "clrmamepro ( name \"Nintendo - Game Boy Color\" )\n" + game + game);
  // Without a set name there is nothing to sort out by, so both games stay, and the same goes for
  // the XML list without a header.
  write_file("unnamed.dat", game + game);
  const std::string xml_game = "<game name=\"A\"><rom size=\"1\" crc=\"00000000\"/></game>";
  write_file("unnamed.xml", "<datafile>" + xml_game + xml_game + "</datafile>");
  write_file("gbc.xml", "<datafile><header><name>Nintendo - Game Boy Color</name></header>" +
                            xml_game + "</datafile>");
  EXPECT_EQ(load({"sections.dat", "unnamed.dat", "unnamed.xml", "gbc.xml"}),
            "Known-good list: sections.dat (3 entries).\n"
            "Known-good list: unnamed.dat (2 entries).\n"
            "Known-good list: unnamed.xml (2 entries).\n"
            "Known-good list: gbc.xml (1 entry).\n");
}

// Only a regular file is read: a FIFO would wait for a writer, /dev/zero
// never ends, and a folder or a file too large to hold are no lists.
TEST(ListFiles, ReadsOnlyARegularFileOfAtMost256MiB) {
  // Some systems cannot make links or FIFOs, and most of the cases need one.
  if (!kMakesLinks || !kMakesFifos) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir scratch;
  // `make` only runs in the loop below, after the scratch folder is there; all files stand before
  // the single load.
  const struct {
    const char *file;
    std::function<void()> make;
    const char *line;
  } cases[] = {
      {"folder", [] { std::filesystem::create_directory("folder"); },
       "Known-good list: folder skipped: it is a folder."},
      {"fifo.dat", [] { make_fifo("fifo.dat"); },
       "Known-good list: fifo.dat skipped: it is a FIFO."},
      {"zero.dat", [] { make_link("/dev/zero", "zero.dat"); },
       "Known-good list: zero.dat skipped: it is a device."},
      {"dangling.dat", [] { make_link("gone.dat", "dangling.dat"); },
       "Known-good list: dangling.dat skipped: it is a link that leads nowhere."},
      {"huge.dat",  // sparse: it takes no room on disk
       [] {
         write_file("huge.dat", "");
         // 256 << 20 is 268435456 bytes, the largest size allowed, so one byte more is the
         // smallest that must be refused.
         std::filesystem::resize_file("huge.dat", (256ull << 20) + 1);
       },
       "Known-good list: huge.dat skipped: it is larger than 256 MiB."},
      {"linked.dat",
       [] {
         write_file("real.dat", "game ( name \"Tetris\"" + ROM + " )\n");
         // Links are followed and judged by what they lead to: this one leads to a regular file
         // and loads, the one to /dev/zero is refused as a device.
         make_link("real.dat", "linked.dat");
       },
       "Known-good list: linked.dat (1 entry)."},
  };
  std::vector<std::string> files;
  std::string expected;
  for (const auto &c : cases) {
    c.make();
    files.push_back(c.file);
    expected += std::string(c.line) + "\n";
  }
  EXPECT_EQ(load(files), expected);
}

// Real lists nest three levels deep. One nested far deeper is refused at
// the line where it passes 64 levels, before it can run the stack out,
// also when it lies in the working folder and is found at start.
TEST(ListFiles, SkipsAListNestedDeeperThan64Levels) {
  ScratchDir scratch;
  // The first letters fix the order in which the sorted search returns the files, and the expected
  // text below relies on it. 64 and 65 levels lie on either side of the limit.
  write_file("a64.dat", nested_clrmamepro(64));
  write_file("b65.dat", nested_clrmamepro(65));
  write_file("c60000.dat", nested_clrmamepro(60000));
  write_file("d64.xml.dat", nested_logiqx(64));
  write_file("e65.xml.dat", nested_logiqx(65));
  write_file("f60000.xml.dat", nested_logiqx(60000));
  // The same line serves 65 and 60000 levels in both formats, because level n opens on line n and
  // reading stops at the first level too many.
  const std::string too_deep = " skipped, line 65: it nests more than 64 levels deep.\n";
  EXPECT_EQ(load(find_list_files({})),
            "Known-good list: a64.dat (1 entry).\n"
            "Known-good list: b65.dat" + too_deep +
            "Known-good list: c60000.dat" + too_deep +
            "Known-good list: d64.xml.dat (1 entry).\n"
            "Known-good list: e65.xml.dat" + too_deep +
            "Known-good list: f60000.xml.dat" + too_deep);
}

// A verified image can take its rom's name, and a set be told by its name.
TEST(ListFiles, KeepsEachListsSetNameAndEachRomsOwnName) {
  ScratchDir scratch;
  write_file("gb.dat", "clrmamepro ( name \"Nintendo - Game Boy\" )\n"
                       "game ( name \"Tetris (World) (Rev 1)\" rom ( name \"Tetris (World) "
                       "(Rev 1).gb\" size 32768 crc 46df91ad ) )\n");
  write_file("gbc.xml", "<datafile><header><name>Nintendo - Game Boy Color</name></header>"
                        "<game name=\"Pok\xC3\xA9mon\"><rom name=\"Pok\xC3\xA9mon.gbc\" size=\"1\" "
                        "crc=\"00000000\"/></game></datafile>");
  // Neither a header nor a rom name: the list still loads, and both names come back empty.
  write_file("unnamed.dat", "game ( name \"A\" rom ( size 1 crc 00000000 ) )\n");
  std::vector<KnownGoodList> lists;
  lists = load_lists({"gb.dat", "gbc.xml", "unnamed.dat"});
  // ASSERT ends the test here when a list is absent, as the indexing below would otherwise run
  // past the end of the vector.
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].set_name, "Nintendo - Game Boy");
  EXPECT_EQ(lists[0].entries.at(0).rom, "Tetris (World) (Rev 1).gb");
  EXPECT_EQ(lists[1].set_name, "Nintendo - Game Boy Color");
  EXPECT_EQ(lists[1].entries.at(0).rom, "Pok\xC3\xA9mon.gbc");
  EXPECT_EQ(lists[2].set_name, "");
  EXPECT_EQ(lists[2].entries.at(0).rom, "");
}
