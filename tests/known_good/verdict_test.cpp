/*
 * Makes images, writes lists that contain their digests, loads those lists as the program does,
 * and compares the verdict on each image with the expected line. The parameterised tests run the
 * same checks on a clrmamepro and a Logiqx list, so both formats have to lead to the same
 * verdicts. The tests after them cover no lists at all, two lists that disagree, and control
 * characters in names.
 */
#include "ravelquist/known_good/verdict.h"

#include <gtest/gtest.h>

#include "crc_forgery.h"
#include "ravelquist/known_good/list_loader.h"
#include "scratch.h"
#include "test_lists.h"

namespace {

using Image = std::vector<unsigned char>;

// Each image has its own size and step, so their digests differ. The `i / 251` term keeps the
// bytes from repeating every 256.
Image pattern(size_t size, unsigned step) {
  Image image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<unsigned char>(i * step + i / 251);
  return image;
}

// The expected names as they must come out, in UTF-8. The lists write some characters in another
// way, such as &#233; or &quot; in XML and \" in clrmamepro, so a match also shows that these were
// decoded.
const std::string GOOD_NAME = "Pok\xC3\xA9mon \xE2\x80\x93 Red & Blue (USA, Europe) (SGB Enhanced)";
const std::string BAD_NAME = "Bad \"Quoted\" Game (Europe)";

// Images and a list of them in each format: a good dump, one the list marks
// as bad, one known by its CRC32 alone, and one from a set that is left out.
struct Fixture {
  // The images must stay above the digests: members are initialised in the order of their
  // declaration, and digest_of reads the finished images.
  Image good = pattern(32768, 13);
  Image bad = pattern(16384, 29);
  Image crc_only = pattern(8192, 3);
  Image advance = pattern(4096, 5);
  DumpDigest g = digest_of(good), b = digest_of(bad), c = digest_of(crc_only),
             a = digest_of(advance);

  // The Advance section stands between the two that are kept, so leaving out has to begin and end
  // again within one file. The last entry has no sha1, which makes it the one known by its CRC32
  // alone.
  std::string clrmamepro() const {
    return "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n\tversion 20220829-183056\n)\n\n"
           "game (\n\tname \"Pok\xC3\xA9mon \xE2\x80\x93 Red & Blue (USA, Europe) (SGB Enhanced)\"\n"
           "\tdescription \"Pok\xC3\xA9mon\"\n"
           "\trom ( name \"p.gb\" size 32768 crc " + crc_hex(g) + " sha1 " + sha1_hex(g) +
           " flags verified )\n)\n\n"
           "game (\n\tname \"Bad \\\"Quoted\\\" Game (Europe)\"\n"
           "\trom ( name \"b.gb\" size 16384 crc " + crc_hex(b) + " sha1 " + sha1_hex(b) +
           " flags baddump )\n)\n\n"
           "clrmamepro ( name \"Nintendo - Game Boy Advance\" )\n"
           "game ( name \"Advance Game\" rom ( name \"a.gba\" size 4096 crc " + crc_hex(a) +
           " sha1 " + sha1_hex(a) + " ) )\n"
           "clrmamepro ( name \"Nintendo - Game Boy Color\" )\n"
           "game ( name \"CRC Only (Japan)\" rom ( name \"c.gbc\" size 8192 crc " + crc_hex(c) +
           " ) )\n";
  }

  // XML names one set per file: the Advance entry goes in a list of its own.
  std::string logiqx(const std::string &set) const {
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
        "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
        "<datafile>\n\t<header>\n\t\t<name>" + set + "</name>\n\t</header>\n";
    // The Advance list gets only its own game; every other set name gets the three games that the
    // tests expect to be kept.
    if (set == "Nintendo - Game Boy Advance")
      return text + "\t<game name=\"Advance Game\">\n\t\t<rom name=\"a.gba\" size=\"4096\" crc=\"" +
             crc_hex(a) + "\" sha1=\"" + sha1_hex(a) + "\"/>\n\t</game>\n</datafile>\n";
    return text +
           "\t<game name=\"Pok&#233;mon \xE2\x80\x93 Red &amp; Blue (USA, Europe) (SGB Enhanced)\">\n"
           "\t\t<description>Pok&#233;mon</description>\n"
           "\t\t<rom name=\"p.gb\" size=\"32768\" crc=\"" + crc_hex(g) + "\" md5=\"" +
           std::string(32, '0') + "\" sha1=\"" + sha1_hex(g) + "\" status=\"verified\"/>\n"
           "\t</game>\n"
           "\t<game name=\"Bad &quot;Quoted&quot; Game (Europe)\">\n"
           "\t\t<rom name=\"b.gb\" size=\"16384\" crc=\"" + crc_hex(b) + "\" sha1=\"" +
           sha1_hex(b) + "\" status=\"baddump\"/>\n\t</game>\n"
           "\t<game name=\"CRC Only (Japan)\"><rom name=\"c.gbc\" size=\"8192\" crc=\"" +
           crc_hex(c) + "\"/></game>\n"
           "</datafile>\n";
  }
};

enum class Format { clrmamepro, logiqx };

class Verdict : public testing::TestWithParam<Format> {
 protected:
  ScratchDir scratch;
  Fixture fixture;
  std::vector<KnownGoodList> lists;
  std::string load_output;

  // Only the files differ between the formats: one for clrmamepro, two for Logiqx. Finding,
  // loading and all checks afterwards are shared.
  void SetUp() override {
    if (GetParam() == Format::clrmamepro) {
      write_file("gb.dat", fixture.clrmamepro());
    } else {
      write_file("gb.dat", fixture.logiqx("Nintendo - Game Boy"));
      write_file("gba.dat", fixture.logiqx("Nintendo - Game Boy Advance"));
    }
    // No names are given, so the lists are found in the working folder, and gb.dat is told before
    // gba.dat because the search sorts them.
    lists = load_lists(find_list_files({}), &load_output);
  }

  // Stands in a readable text for an absent verdict, so that a missing line fails as a plain
  // difference between strings.
  std::string verdict(const Image &image) {
    return known_good_verdict(lists, digest_of(image)).value_or("(nothing)");
  }
};

}  // namespace

TEST_P(Verdict, KeepsTheGameBoySetsAndSaysSoForEachList) {
  // A list whose set is left out is no error: it is told with 0 entries.
  EXPECT_EQ(load_output, GetParam() == Format::clrmamepro
                             ? "Known-good list: gb.dat (3 entries).\n"
                             : "Known-good list: gb.dat (3 entries).\n"
                               "Known-good list: gba.dat (0 entries).\n");
}

TEST_P(Verdict, GivesOneLineForEachKindOfDump) {
  const Fixture &f = fixture;
  Image forged = f.good;
  forged[0x134] ^= 0x20;  // one letter of the title read wrong
  // Rewrites the last four bytes until the CRC32 is that of the good dump again. Size and CRC32
  // now match the entry, and only the SHA-1 gives the misread letter away.
  forged = with_crc32(forged, f.g.crc32);
  // The digits are the usual check string, so the CRC32 and SHA-1 in the expected line are known
  // values and need no call to the hashing under test.
  const Image unknown = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  Image crc_only_misread = f.crc_only;
  // One flipped bit changes the CRC32, and as that entry has no SHA-1 to compare, nothing links
  // this image to it any more.
  crc_only_misread[7] ^= 1;

  // Holds pointers so that the images are not copied; they are locals of this test or members of
  // the fixture and outlive the table.
  const std::pair<const Image *, std::string> cases[] = {
      {&f.good, "Verified: " + GOOD_NAME + " (gb.dat)."},
      {&f.crc_only, "Verified: CRC Only (Japan) (gb.dat)."},
      {&f.bad, "Matches " + BAD_NAME + ", which the list marks as a bad dump."},
      {&forged, "CRC32 matches " + GOOD_NAME + " but SHA-1 does not: treat this as a bad read."},
      {&unknown,
       "Not in the known-good lists: CRC32 cbf43926, SHA-1 f7c3bc1d808e04732adf679965ccc34ca7ae3441."
       " A bad read, or a cartridge the lists do not know."},
      {&f.advance, "Not in the known-good lists: CRC32 " + crc_hex(f.a) + ", SHA-1 " +
                       sha1_hex(f.a) + ". A bad read, or a cartridge the lists do not know."},
      {&crc_only_misread, "Not in the known-good lists: CRC32 " +
                              crc_hex(digest_of(crc_only_misread)) + ", SHA-1 " +
                              sha1_hex(digest_of(crc_only_misread)) +
                              ". A bad read, or a cartridge the lists do not know."},
  };
  for (const auto &[image, line] : cases) EXPECT_EQ(verdict(*image), line);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, Verdict, testing::Values(Format::clrmamepro, Format::logiqx),
                         [](const auto &info) {
                           // Names the two runs after their format instead of a number. GoogleTest
                           // takes only letters, digits and underscores here.
                           return info.param == Format::clrmamepro ? "clrmamepro" : "logiqx";
                         });

TEST(VerdictWithoutLists, SaysNothing) {
  // Without lists there is no verdict at all, not a "Not in the known-good lists" line.
  EXPECT_FALSE(known_good_verdict({}, digest_of(pattern(32768, 13))).has_value());
}

TEST(VerdictAcrossLists, AGoodEntryInALaterListWinsOverAnEarlierMismatch) {
  ScratchDir scratch;
  const Fixture f;
  // Both lists give the same size and CRC32 and differ only in the SHA-1, so the mismatch in a.dat
  // is met first, and the search has to go on to b.dat to find the right dump.
  const std::string entry = " size 32768 crc " + crc_hex(f.g) + " sha1 ";
  write_file("a.dat", "game ( name \"Other Dump\" rom (" + entry + std::string(40, '0') + " ) )\n");
  write_file("b.dat", "game ( name \"Right Dump\" rom (" + entry + sha1_hex(f.g) + " ) )\n");
  std::vector<KnownGoodList> lists;
  lists = load_lists(find_list_files({}));
  EXPECT_EQ(known_good_verdict(lists, f.g), "Verified: Right Dump (b.dat).");
}

TEST(VerdictOfAHostileList, ShowsNoControlCharactersButKeepsUtf8) {
  ScratchDir scratch;
  const Fixture f;
  // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
  // and the C, a and f of the name are all hex digits.
  write_file("evil\x1b[1m.dat", "game ( name \"\x1b[2J\x07" "Caf\xC3\xA9\x7f\" rom ( size 32768 crc " +
                                   crc_hex(f.g) + " ) )\n");
  // Asked after the writing, since only the attempt shows whether the system accepts an escape
  // character in a file name.
  if (!file_exists("evil\x1b[1m.dat")) GTEST_SKIP() << "this system takes no such file name";
  std::vector<KnownGoodList> lists;
  std::string told;
  lists = load_lists(find_list_files({}), &told);
  EXPECT_EQ(told, "Known-good list: evil?[1m.dat (1 entry).\n");
  // Each control byte becomes one "?": the escape, the bell and the delete character in the game's
  // name and the escape in the file's name. The two bytes C3 A9 are above that range and stay as
  // they are.
  EXPECT_EQ(known_good_verdict(lists, f.g), "Verified: ?[2J?Caf\xC3\xA9? (evil?[1m.dat).");
}
