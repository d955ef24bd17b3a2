#include "ravelquist/images/dump_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/part_file.h"
#include "ravelquist/text/shown_text.h"
#include "scratch.h"
#include "test_rom.h"
#include "this_system.h"

namespace {

// The header as the query reads the reader's reply.
CartridgeHeader header_of(const std::string &reply) { return read_cartridge_header({reply}); }

DumpOutcome outcome_of(const std::string &image) {
  DumpOutcome outcome;
  outcome.file = "GAME.gb";
  outcome.bytes = static_cast<long long>(image.size());
  outcome.expected_bytes = 32768;
  tally_block(outcome.tally, reinterpret_cast<const unsigned char *>(image.data()),
              static_cast<int>(image.size()));
  outcome.trusted = true;
  outcome.transfer_ms = 4000;
  return outcome;
}

}  // namespace

TEST(Iso8601, GivesTheOffsetEitherSide) {
  EXPECT_EQ(iso_8601({2026, 12, 22, 10, 5, 9, 60}), "2026-12-22T10:05:09+01:00");
  EXPECT_EQ(iso_8601({2026, 1, 2, 3, 4, 5, -210}), "2026-01-02T03:04:05-03:30");
  EXPECT_EQ(iso_8601({2026, 1, 2, 3, 4, 5, 0}), "2026-01-02T03:04:05+00:00");
}

// The image's own header, read from its bytes: a colour title loses its
// flag byte, the new licensee code is used when the old one says so, and
// a broken header checksum shows both values.
TEST(DumpReport, ReadsTheImagesOwnHeader) {
  std::string rom = make_test_rom(32768);
  rom.replace(0x134, 16, std::string("ZELDA DX\0\0\0\0\0\0\0", 15) + "\x80");
  rom[0x144] = '0';
  rom[0x145] = '1';
  rom[0x146] = 0x03;
  rom[0x14B] = 0x33;
  rom[0x14D] = 0x00;
  const std::string text =
      dump_report(ImageKind::rom, outcome_of(rom),
                  ReportContext{"Ravelquist 1.4", "COM3", header_of("ZELDA DX\r\n3\r\n\x1b[2J"), {}});
  for (const char *line : {"Port: COM3\n", "Header line: ZELDA DX\n", "Header line: 3\n",
                           "Header line: ?[2J\n", "ROM title: ZELDA DX\n",
                           "ROM CGB flag: 0x80 (Game Boy Color enhanced)\n",
                           "ROM SGB flag: 0x03 (Super Game Boy functions)\n",
                           "ROM licensee: new code \"01\"\n", "Size: 32768 bytes\n",
                           "Expected size: 32768 bytes\n", "Trusted: yes\n",
                           "Transfer time: 4.0 s\n", "Transfer rate: 8192 B/s\n",
                           "Known-good verdict: no list\n", "Finding: none\n",
                           "Logo: valid\n", "Passes: 1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  EXPECT_NE(text.find("ROM header checksum: stored 0x00, computed 0x"), std::string::npos) << text;
  EXPECT_EQ(text.find("ROM header checksum: stored 0x00, computed 0x00"), std::string::npos);
}

// Beside the reader's codes as they came, their full names, also for the
// codes the display leaves "Not found"; a reply that is no header gets none.
TEST(DumpReport, NamesTheReadersCodes) {
  const struct {
    const char *reply;
    std::vector<std::string> lines;
  } cases[] = {
      {"GAMEBOYCAMERA\r\n252\r\n5\r\n4\r\n",
       {"Cartridge type: POCKET CAMERA (code 252)\n", "ROM size: 1MByte (64 banks) (code 5)\n",
        "RAM size: 128 KBytes (16 banks of 8Kbytes) (code 4)\n"}},
      {"KIRBY TNT\r\n34\r\n8\r\n5\r\n",
       {"Cartridge type: MBC7+SENSOR+RUMBLE+RAM+BATTERY (code 34)\n",
        "ROM size: 8MByte (512 banks) (code 8)\n",
        "RAM size: 64 KBytes (8 banks of 8Kbytes) (code 5)\n"}},
      {"TETRIS\r\n5\r\n0\r\n0\r\n",
       {"Cartridge type: MBC2 (code 5)\n", "RAM size: 512 bytes (nibbles) (code 0)\n"}},
      {"ODD\r\n33\r\n9\r\n7\r\n",
       {"Cartridge type: a code no cartridge uses (code 33)\n",
        "ROM size: a code no cartridge uses (code 9)\n",
        "RAM size: a code no cartridge uses (code 7)\n"}},
  };
  for (const auto &c : cases) {
    const std::string text = dump_report(ImageKind::save_ram, outcome_of("save"),
                                         ReportContext{"Ravelquist 1.4", "COM3", header_of(c.reply), {}});
    for (const std::string &line : c.lines) {
      EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    }
  }
  const std::string junk = dump_report(ImageKind::save_ram, outcome_of("save"),
                                       ReportContext{"Ravelquist 1.4", "COM3", header_of("x\r\ny\r\n"), {}});
  EXPECT_EQ(junk.find("Cartridge type:"), std::string::npos) << junk;
}

// Names and lines from outside read as the console shows them, and the
// report stays UTF-8 whatever bytes they hold.
TEST(DumpReport, IsUtf8WithTheConsolesTextFromOutside) {
  std::string rom = make_test_rom(32768);
  rom.replace(0x134, 16, std::string("\xC3\xA9T\xFF\x1bx", 6) + std::string(10, '\0'));
  DumpOutcome outcome = outcome_of(rom);
  outcome.file = "Pok\xC3\xA9mon.gb";
  outcome.known_good = KnownGoodMatch{};
  outcome.known_good->verdict = KnownGoodVerdict::verified;
  outcome.known_good->game = "Game\x1b[2J\xC3";
  outcome.known_good->list = "No-Intro \xE2\x80\x94 GB.dat";
  const std::string text = dump_report(
      ImageKind::rom, outcome, ReportContext{"Ravelquist 1.4", "COM3", header_of("T\xFF\xC2\x9B\r\n"), {}});
  for (const char *line :
       {"Image: Pok\xC3\xA9mon.gb\n", "Header line: T??\n", "ROM title: \xC3\xA9T??x\n",
        "Known-good verdict: verified, Game?[2J? (No-Intro \xE2\x80\x94 GB.dat)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  EXPECT_EQ(valid_utf8(text), text);
}

TEST(DumpReport, SaysWhatItDoesNotKnow) {
  DumpOutcome outcome = outcome_of("tiny");
  outcome.expected_bytes.reset();
  outcome.trusted = false;
  outcome.file = "GAME.gb.bad";
  outcome.place = ImagePlace::bad;
  outcome.findings = {"Short dump: expected 32768 bytes, received 4."};
  const std::string text = dump_report(ImageKind::save_ram, outcome, ReportContext{});
  for (const char *line : {"Header: none came from the reader\n", "Expected size: not known\n",
                           "Hashes: not computed (libgcrypt refused them)\n",
                           "Finding: Short dump: expected 32768 bytes, received 4.\n",
                           "Trusted: no, kept beside the earlier image\n",
                           "Known-good verdict: not looked up (a save)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  EXPECT_EQ(text.find("ROM title"), std::string::npos);
}

// Two reads take twice the time: the rate counts the bytes of both.
TEST(DumpReport, GivesTheLogoAndHowThePassesCompared) {
  DumpOutcome outcome = outcome_of(with_logo_bit_flipped(make_test_rom(32768), 0x104));
  outcome.passes = PassesAgreement{2, 70, 3};
  outcome.transfer_ms = 8000;
  const std::string text = dump_report(ImageKind::rom, outcome, ReportContext{});
  for (const char *line : {"Logo: invalid\n",
                           "Passes: 2, they differ from byte 70 on (3 bytes differ)\n",
                           "Transfer rate: 8192 B/s\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  outcome.passes = PassesAgreement{3, std::nullopt, 0};
  EXPECT_NE(dump_report(ImageKind::rom, outcome, ReportContext{}).find("Passes: 3, they agree\n"),
            std::string::npos);
}

// The report goes through a part of its own: one that a run cut off left
// is removed and named, one that a running program holds is left alone,
// and a folder there is named.
TEST(WriteDumpReport, TakesOnlyAPartNoRunHolds) {
  ScratchDir scratch;
  const DumpOutcome outcome = outcome_of(make_test_rom(32768));
  const std::string text = dump_report(ImageKind::rom, outcome, ReportContext{});

  write_file("GAME.gb.txt.part", "left by a run that was cut off");
  ReportWrite report = write_dump_report(ImageKind::rom, outcome, ReportContext{});
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.leftovers_removed, std::vector<std::string>{"GAME.gb.txt.part"});
  EXPECT_EQ(read_file("GAME.gb.txt"), text);
  EXPECT_FALSE(file_exists("GAME.gb.txt.part"));

  {
    PartFile other("GAME.gb.txt");
    std::fputs("another run's report", other.stream());
    ASSERT_TRUE(other.flush().ok());
    report = write_dump_report(ImageKind::rom, outcome, ReportContext{});
    EXPECT_EQ(report.error, "");
    EXPECT_TRUE(report.leftovers_removed.empty());
    EXPECT_EQ(read_file("GAME.gb.txt.part"), "another run's report");
    EXPECT_FALSE(file_exists("GAME.gb.txt.2.part"));
  }

  std::filesystem::create_directory("GAME.gb.txt.part");
  report = write_dump_report(ImageKind::rom, outcome, ReportContext{});
  EXPECT_EQ(report.name, "GAME.gb.txt");
  EXPECT_EQ(report.error, "GAME.gb.txt.part: it is a folder");
}

// Where the image went is the outcome's word, whatever its name ends in.
TEST(DumpReport, TellsAnUntrustedImageBesideTheEarlierOneByWhereItWent) {
  DumpOutcome outcome = outcome_of("tiny");
  outcome.trusted = false;
  const struct {
    const char *file;
    ImagePlace place;
    const char *trusted;
  } cases[] = {
      {"GAME.gb.bad", ImagePlace::bad, "Trusted: no, kept beside the earlier image\n"},
      {"shelf.bad", ImagePlace::own_name, "Trusted: no\n"},
      {"GAME.gb.part", ImagePlace::part, "Trusted: no\n"},
  };
  for (const auto &c : cases) {
    outcome.file = c.file;
    outcome.place = c.place;
    const std::string text = dump_report(ImageKind::rom, outcome, ReportContext{});
    EXPECT_NE(text.find(c.trusted), std::string::npos) << c.file << "\nin\n" << text;
  }
}

// Links planted at the report's names are never written through: one at
// the ".part" is a leftover, one at the name is replaced, and the files
// they lead to stay as they were.
TEST(WriteDumpReport, NeverWritesThroughALink) {
  if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir scratch;
  const DumpOutcome outcome = outcome_of(make_test_rom(32768));
  write_file("elsewhere", "not the program's");
  write_file("elsewhere too", "not the program's either");
  make_link("elsewhere", "GAME.gb.txt.part");
  make_link("elsewhere too", "GAME.gb.txt");
  const ReportWrite report = write_dump_report(ImageKind::rom, outcome, ReportContext{});
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.leftovers_removed, std::vector<std::string>{"GAME.gb.txt.part"});
  EXPECT_EQ(read_file("GAME.gb.txt"), dump_report(ImageKind::rom, outcome, ReportContext{}));
  EXPECT_FALSE(std::filesystem::is_symlink("GAME.gb.txt"));
  EXPECT_FALSE(file_exists("GAME.gb.txt.part"));
  EXPECT_EQ(read_file("elsewhere"), "not the program's");
  EXPECT_EQ(read_file("elsewhere too"), "not the program's either");
}

// A full disk, as a file size limit: the system's own words, and no earlier
// report is replaced by half of one.
TEST(WriteDumpReport, NamesWhyItCouldNotBeWritten) {
  if (!kLimitsFileSizes) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir scratch;
  const DumpOutcome outcome = outcome_of(make_test_rom(32768));
  write_file("GAME.gb.txt", "the earlier report");
  ReportWrite report;
  {
    const FileSizeLimit small(100);
    report = write_dump_report(ImageKind::rom, outcome, ReportContext{});
  }
  EXPECT_EQ(report.error, "File too large");
  EXPECT_EQ(read_file("GAME.gb.txt"), "the earlier report");
  EXPECT_FALSE(file_exists("GAME.gb.txt.part"));
}
