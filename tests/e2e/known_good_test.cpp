// ROM dumps checked against known-good lists, and written saves read back.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crc_forgery.h"
#include "e2e_test.h"
#include "scratch.h"
#include "test_lists.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

const std::string kRomMarks = "#########32K########64K";

std::vector<unsigned char> bytes_of(const std::string &text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// The banner with the list lines where they belong: before the port opens.
std::string banner_with(const std::string &list_lines) {
  std::string text = banner(1);
  text.insert(text.find("Opening COM PORT"), list_lines);
  return text;
}

struct Rom {
  std::string game;
  DumpDigest digest;
  const char *status = "";  // "baddump" or nothing
};

std::string logiqx(const std::string &set, const std::vector<Rom> &roms) {
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n  <header><name>" + set +
                     "</name></header>\n";
  for (const Rom &rom : roms) {
    text += "  <game name=\"" + rom.game + "\">\n    <rom name=\"x.gb\" size=\"" +
            std::to_string(rom.digest.size) + "\" crc=\"" + crc_hex(rom.digest) + "\" sha1=\"" +
            sha1_hex(rom.digest) + "\"" +
            (*rom.status != '\0' ? std::string(" status=\"") + rom.status + "\"" : "") +
            "/>\n  </game>\n";
  }
  return text + "</datafile>\n";
}

std::string clrmamepro(const std::string &set, const std::vector<Rom> &roms) {
  std::string text = "clrmamepro (\n\tname \"" + set + "\"\n)\n";
  for (const Rom &rom : roms) {
    text += "\ngame (\n\tname \"" + rom.game + "\"\n\trom ( name \"x.gb\" size " +
            std::to_string(rom.digest.size) + " crc " + crc_hex(rom.digest) + " sha1 " +
            sha1_hex(rom.digest) +
            (*rom.status != '\0' ? std::string(" flags ") + rom.status : "") + " )\n)\n";
  }
  return text;
}

// What a list entry can be made of: the demo ROM's own digest, and one with
// its size and CRC32 but the SHA-1 of other bytes.
struct Digests {
  DumpDigest demo;
  DumpDigest twin;
};

Digests digests_of(const std::vector<unsigned char> &demo) {
  std::vector<unsigned char> other = demo;
  other[0x1000] ^= 0x01;
  return {digest_of(demo), digest_of(with_crc32(other, digest_of(demo).crc32))};
}

const DumpDigest kOtherGame{65536, 0x12345678, {}};
const std::string kFancyXml =
    "Ravelquist Demo &amp; Friends (Europe) (Fr) - Pok\xC3\xA9mon &lt;3&gt;";
const std::string kFancy = "Ravelquist Demo & Friends (Europe) (Fr) - Pok\xC3\xA9mon <3>";
const std::string kJapanese = "Ravelquist Demo (\xE6\x97\xA5\xE6\x9C\xAC) [b]";

struct ListCase {
  const char *name;
  const char *file;  // under the working folder
  bool via_dat;      // given with --dat rather than found there
  int entries;
  std::string (*list)(const Digests &);
  std::string (*line)(const Digests &);
};

const ListCase kListCases[] = {
    {"verified", "Game Boy.dat", false, 2,
     [](const Digests &d) {
       return logiqx("Nintendo - Game Boy", {{"Other (World)", kOtherGame}, {kFancyXml, d.demo}});
     },
     [](const Digests &) { return "Verified: " + kFancy + " (Game Boy.dat)."; }},
    {"bad_dump", "lists/gbc.dat", true, 1,
     [](const Digests &d) {
       return clrmamepro("Nintendo - Game Boy Color", {{kJapanese, d.demo, "baddump"}});
     },
     [](const Digests &) {
       return "Matches " + kJapanese + ", which the list marks as a bad dump.";
     }},
    {"crc_only", "twin.dat", false, 1,
     [](const Digests &d) {
       return clrmamepro("Nintendo - Game Boy", {{"Ravelquist Twin (USA)", d.twin}});
     },
     [](const Digests &) {
       return std::string(
           "CRC32 matches Ravelquist Twin (USA) but SHA-1 does not: treat this as a bad read.");
     }},
    {"unknown", "lists/other.dat", true, 1,
     [](const Digests &) { return logiqx("Nintendo - Game Boy", {{"Other (World)", kOtherGame}}); },
     [](const Digests &d) {
       return "Not in the known-good lists: CRC32 " + crc_hex(d.demo) + ", SHA-1 " +
              sha1_hex(d.demo) +
              ". A bad read, or a cartridge the lists do not know.\nDump it with --passes 2 to "
              "tell the two apart: two reads that agree rule out a loose contact.";
     }},
};

class KnownGoodTest : public EndToEndTest {
 protected:
  using EndToEndTest::EndToEndTest;

  void SetUp() override {
    EndToEndTest::SetUp();
    ASSERT_TRUE(make_rom({}));
    digests_ = digests_of(bytes_of(read_file(rom())));
  }

  void put_list(const std::string &file, const std::string &text) {
    fs::create_directories((work() / file).parent_path());
    write_file(work() / file, text);
  }

  // Runs `key`'s dump from the menu on screen; `printed` gets what follows
  // `opening`, up to the blank line that ends the dump.
  testing::AssertionResult dump(const std::string &key, const std::string &opening,
                                std::string &printed) {
    testing::AssertionResult step = program().send_line(key);
    if (step) step = program().expect(opening);
    if (step) step = program().expect("\n\n", &printed);
    if (step) step = program().expect(kMenu);
    return step;
  }

  testing::AssertionResult leave() {
    testing::AssertionResult step = program().send_line("4");
    if (step) step = program().exits_with(0);
    return step;
  }

  Digests digests_;
};

class ListLineTest : public KnownGoodTest, public testing::WithParamInterface<ListCase> {};

// Lists in both formats, in the working folder or given with --dat, with
// names whose entities are decoded and whose UTF-8 comes through intact. A
// save dump is not looked up: the lists hold ROMs.
TEST_P(ListLineTest, RomDumpGetsItsLineAfterTheMarks) {
  const ListCase &c = GetParam();
  put_list(c.file, c.list(digests_));
  std::vector<std::string> arguments;
  if (c.via_dat) arguments = {"--dat", c.file};
  write_file(cartridge_save(), pattern_bytes(8192));  // a save with something in it
  ASSERT_TRUE(start_at_menu({}, {}, arguments));
  std::string rom_dump, ram_dump;
  ASSERT_TRUE(dump("1", kDumpingRom, rom_dump));
  ASSERT_TRUE(dump("2", "\nDumping RAM to RAVELQUIST DEMO.sav... ", ram_dump));
  ASSERT_TRUE(leave());

  EXPECT_THAT(program().transcript(),
              testing::StartsWith(banner_with("Known-good list: " + std::string(c.file) + " (" +
                                              std::to_string(c.entries) +
                                              (c.entries == 1 ? " entry).\n" : " entries).\n"))));
  EXPECT_EQ(rom_dump, kRomMarks + "\n" + c.line(digests_));
  EXPECT_EQ(ram_dump, "###");
}

INSTANTIATE_TEST_SUITE_P(Lines, ListLineTest, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase> &info) {
                           return std::string(info.param.name);
                         });

// Names outside ASCII and outside any one Windows code page: the working
// folder, a list found in it and a list given with --dat work and are shown
// as they are, in UTF-8.
class NonAsciiNamesTest : public KnownGoodTest {
 protected:
  NonAsciiNamesTest() : KnownGoodTest(kGameFolder) {}

  static inline const std::string kGameFolder =
      "Spielst\xC3\xA4nde \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";  // Spielstände ゲーム
  static inline const std::string kFoundList = "Spielst\xC3\xA4nde.dat";  // Spielstände.dat
  // リスト/Pokémon ゲーム.dat
  static inline const std::string kGivenList =
      "\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88/"
      "Pok\xC3\xA9mon \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.dat";
};

TEST_F(NonAsciiNamesTest, ListsAndImagesWorkInAFolderWithSuchAName) {
  put_list(kFoundList, logiqx("Nintendo - Game Boy", {{"Other (World)", kOtherGame}}));
  put_list(kGivenList, clrmamepro("Nintendo - Game Boy", {{kJapanese, digests_.demo}}));
  ASSERT_TRUE(start_at_menu({}, {}, {"--dat", kGivenList}));
  std::string rom_dump;
  ASSERT_TRUE(dump("1", kDumpingRom, rom_dump));
  ASSERT_TRUE(leave());

  EXPECT_THAT(program().transcript(),
              testing::StartsWith(banner_with("Known-good list: " + kFoundList +
                                              " (1 entry).\nKnown-good list: " + kGivenList +
                                              " (1 entry).\n")));
  EXPECT_EQ(rom_dump, kRomMarks + "\nVerified: " + kJapanese + " (" + kGivenList + ").");
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
}

// A dump that the header's checks already reject gets their findings and
// nothing from the lists, even though the list knows the cartridge.
TEST_F(KnownGoodTest, RejectedDumpIsNotLookedUp) {
  put_list("gb.dat", logiqx("Nintendo - Game Boy", {{"Ravelquist Demo", digests_.demo}}));
  ASSERT_TRUE(start_at_menu({"--truncate", "20000"}));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_THAT(printed, HasSubstr("20000"));
  for (const char *line : {"Verified", "Matches", "CRC32", "Not in the known-good lists"})
    EXPECT_THAT(printed, Not(HasSubstr(line)));
}

// Each broken list gets its line with the line number and the reason, and
// the lists that load still serve.
TEST_F(KnownGoodTest, BrokenListsAreSkippedAndTheRestServe) {
  put_list("a-empty.dat", "");
  put_list("b-number.dat",
           "game (\n\tname \"X\"\n\trom ( name \"x.gb\" size 12x crc 00000000 )\n)\n");
  put_list("c-unclosed.dat", "game (\n\tname \"X\n");
  put_list("d-truncated.dat", logiqx("Nintendo - Game Boy", {{"X", kOtherGame}}).substr(0, 90));
  put_list("gb.dat", logiqx("Nintendo - Game Boy", {{"Ravelquist Demo", digests_.demo}}));
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  const std::string &transcript = program().transcript();
  EXPECT_THAT(transcript, HasSubstr("Known-good list: a-empty.dat skipped, line 1: the file is "
                                    "empty.\n"));
  EXPECT_THAT(transcript, HasSubstr("Known-good list: b-number.dat skipped, line 3: the size "
                                    "\"12x\" is not a whole number.\n"));
  EXPECT_THAT(transcript, HasSubstr("Known-good list: c-unclosed.dat skipped, line 2: "));
  EXPECT_THAT(transcript, HasSubstr("Known-good list: d-truncated.dat skipped, line "));
  EXPECT_THAT(transcript, HasSubstr("Known-good list: gb.dat (1 entry).\nOpening COM PORT 1"));
  EXPECT_EQ(printed, kRomMarks + "\nVerified: Ravelquist Demo (gb.dat).");
}

class ReadBackTest : public KnownGoodTest {
 protected:
  // Writes a save of 8192 bytes with --verify; gives what the upload
  // printed after its opening line.
  testing::AssertionResult upload_with_verify(const std::vector<std::string> &reader_options,
                                              std::string &printed) {
    write_file(work() / kSave, pattern_bytes(8192));
    testing::AssertionResult step = start_at_menu(reader_options, {}, {"--verify"});
    if (step) step = program().send_line("3");
    if (step) step = program().expect(kConfirm);
    if (step) step = program().send_line("y");
    if (step) step = program().expect("\nWriting to RAM from RAVELQUIST DEMO.sav... ");
    if (step) step = program().expect("\n\n", &printed);
    if (step) step = program().expect(kMenu);
    if (step) step = leave();
    if (step) step = reader().stop();
    return step;
  }
};

TEST_F(ReadBackTest, SaveThatTookIsConfirmedByteForByte) {
  std::string printed;
  ASSERT_TRUE(upload_with_verify({}, printed));

  EXPECT_EQ(printed,
            std::string(128, '#') + "\nRead back: the cartridge holds the save byte for byte.");
  EXPECT_TRUE(reader().logged("READRAM"));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), pattern_bytes(8192)));
  EXPECT_FALSE(fs::exists(work() / (kSave + ".part")));
}

TEST_F(ReadBackTest, OneByteTheCartridgeKeptWrongIsFound) {
  std::string printed;
  ASSERT_TRUE(upload_with_verify({"--corrupt-stored", "5000"}, printed));

  EXPECT_EQ(printed, std::string(128, '#') +
                         "\nRead back differs from byte 5000 on (1 of 8192 bytes differ): the "
                         "save did not take.");
  // The save file was only read: the read-back goes to no file.
  EXPECT_TRUE(same_bytes(read_file(work() / kSave), pattern_bytes(8192)));
}

}  // namespace
