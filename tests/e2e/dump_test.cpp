// ROM and save RAM dumps: the images, the progress marks and the reports.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "e2e_test.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class DumpTest : public EndToEndTest {
 protected:
  // Answers the menu on screen with `key`; `printed` gets what the dump
  // prints after `opening`, up to the blank line that ends it.
  testing::AssertionResult dump(const std::string &key, const std::string &opening,
                                std::string &printed) {
    testing::AssertionResult step = program().send_line(key);
    if (step) step = program().expect(opening);
    if (step) step = program().expect("\n\n", &printed);
    return step;
  }

  // From the menu after the dump; `next_cycle` gets what the next cycle
  // printed ahead of that menu.
  testing::AssertionResult leave(std::string *next_cycle = nullptr) {
    testing::AssertionResult step = program().expect(kMenu, next_cycle);
    if (step) step = program().send_line("4");
    if (step) step = program().exits_with(0);
    return step;
  }
};

class CleanDumpTest : public DumpTest,
                      public testing::WithParamInterface<std::vector<std::string>> {};

// A full poll is 4095 bytes and the reader keeps the line full, so the
// blocks are known: nine reach 32 KiB, eight more 64 KiB; 8 KiB is three.
// That holds when a USB adapter hands the bytes over in packets, too.
TEST_P(CleanDumpTest, DumpsAreExactCopiesOfTheCartridge) {
  const std::string save = pattern_bytes(8192);
  write_file(cartridge_save(), save);
  write_file(work() / kRomImage, "an earlier image, which the dump replaces");
  ASSERT_TRUE(start_at_menu(GetParam()));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(program().expect(kMenu));
  ASSERT_TRUE(dump("2", "\nDumping RAM to RAVELQUIST DEMO.sav... ", printed));
  ASSERT_TRUE(leave());

  // The earlier image held other bytes, so it was kept under the date of its last change.
  std::string kept;
  for (const auto &entry : fs::directory_iterator(work())) {
    const std::string name = entry.path().filename().string();
    const std::regex dated(R"(RAVELQUIST DEMO\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.gb)");
    if (std::regex_match(name, dated)) kept = name;
  }
  EXPECT_EQ(read_file(work() / kept), "an earlier image, which the dump replaces");
  EXPECT_EQ(program().transcript(),
            banner(1) + kDemoHeader + kMenu + kDumpingRom + "#########32K########64K" +
                "\nThe earlier " + kRomImage + " holds other bytes, so it is kept as " + kept +
                ".\n\n" + kDemoHeader + kMenu +
                "\nDumping RAM to RAVELQUIST DEMO.sav... ###\n\n" + kDemoHeader + kMenu);
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  EXPECT_TRUE(same_bytes(read_file(work() / "RAVELQUIST DEMO.sav"), save));
}

INSTANTIATE_TEST_SUITE_P(Lines, CleanDumpTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--usb", "ftdi"},
                                         kSlowReaderOnFtdi),
                         line_name);

// With --passes the menu reads each dump that often, each pass's marks on a
// line of its own; a reader that sends one pass otherwise is caught, and the
// earlier image stays.
TEST_F(DumpTest, PassesThatDifferKeepTheEarlierImage) {
  write_file(work() / kRomImage, "an earlier image");
  ASSERT_TRUE(start_at_menu({"--corrupt", "30000", "--corrupt-read", "2"}, {},
                            {"--passes", "2"}));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());
  EXPECT_EQ(printed,
            "\nPass 1 of 2: #########32K########64K\nPass 2 of 2: #########32K########64K"
            "\nThe reads differ from byte 30000 on (1 bytes differ): a loose contact or a dirty "
            "cartridge. Clean the contacts and dump again.\nThis dump can not be trusted, so the "
            "earlier " + kRomImage + " is left as it was; what was received is in " + kRomImage +
            ".bad.");
  EXPECT_EQ(read_file(work() / kRomImage), "an earlier image");
  EXPECT_TRUE(same_bytes(read_file(work() / (kRomImage + ".bad")), read_file(rom())));
}

TEST_F(DumpTest, RomOfExactly32KiBPrintsOneMarkAtItsLastBlock) {
  ASSERT_TRUE(make_rom({"--demo-rom-code", "0"}));
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_THAT(program().transcript(), HasSubstr("ROM size... 32KByte (no ROM banking)\n"));
  EXPECT_TRUE(std::regex_match(printed, std::regex("#+32K"))) << printed;
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
}

TEST_F(DumpTest, SilentReaderLeavesEmptyImageAndAReport) {
  ASSERT_TRUE(start_at_menu({"--silent"}));
  std::string printed;
  // No header came, so there is no title to name the image after.
  ASSERT_TRUE(dump("1", "\nDumping ROM to .gb... ", printed));
  ASSERT_TRUE(leave());

  EXPECT_EQ(printed.find('#'), std::string::npos) << printed;
  EXPECT_THAT(printed, testing::StartsWith("\nNothing was received"));
  ASSERT_TRUE(fs::is_regular_file(work() / ".gb"));
  EXPECT_EQ(fs::file_size(work() / ".gb"), 0u);
}

// The stream pauses, then goes on. Short of the announced size a pause of
// less than a second is waited out; a longer one ends the dump short, and
// the rest must not be taken for the next header.
TEST_F(DumpTest, APauseShorterThanASecondIsWaitedOut) {
  ASSERT_TRUE(start_at_menu({"--stall-after", "20000", "--stall-ms", "700"}));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_EQ(printed, "#########32K########64K");
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
}

TEST_F(DumpTest, StallEndsDumpShortAndTheTailIsNotTakenForTheHeader) {
  ASSERT_TRUE(start_at_menu({"--stall-after", "20000", "--stall-ms", "2500"}));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  std::string next_cycle;
  ASSERT_TRUE(leave(&next_cycle));

  EXPECT_THAT(printed, HasSubstr("\nShort dump: expected 65536 bytes, received 20000."));
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom()).substr(0, 20000)));
  EXPECT_THAT(next_cycle, testing::EndsWith(kDemoHeader));
  EXPECT_EQ(next_cycle.find("Game title"), next_cycle.rfind("Game title")) << next_cycle;
}

// The header reply comes after the program stopped listening for it, but
// before the user picks a dump: it must not end up at the start of the image.
TEST_F(DumpTest, LateHeaderReplyStaysOutOfTheNextImage) {
  ASSERT_TRUE(start_at_menu({"--header-delay", "1500"}));
  ASSERT_TRUE(reader().caught_up());
  std::string printed;
  ASSERT_TRUE(dump("1", "\nDumping ROM to .gb... ", printed));
  ASSERT_TRUE(leave());

  EXPECT_TRUE(same_bytes(read_file(work() / ".gb"), read_file(rom()))) << program().transcript();
}

TEST_F(DumpTest, CorruptedHeaderIsReportedAndTheImageKept) {
  ASSERT_TRUE(start_at_menu({"--corrupt", "320"}));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_THAT(printed, HasSubstr("\nHeader checksum mismatch (stored 0x"));
  std::string corrupted = read_file(rom());
  corrupted[0x140] = static_cast<char>(~corrupted[0x140]);
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), corrupted));
}

struct Untrusted {
  const char *name;
  std::vector<std::string> options;
  const char *key;
  const char *image;
  size_t received;  // the bytes that came, the start of the cartridge's
};

class UntrustedDumpTest : public DumpTest, public testing::WithParamInterface<Untrusted> {};

// A dump that came empty or short never replaces a good earlier backup;
// what did come is kept beside it.
TEST_P(UntrustedDumpTest, LeavesTheEarlierImageAndKeepsTheBytesBesideIt) {
  const Untrusted &dump_case = GetParam();
  const std::string save = pattern_bytes(8192);
  write_file(cartridge_save(), save);
  const std::string earlier = "an earlier image, better than nothing";
  write_file(work() / dump_case.image, earlier);
  ASSERT_TRUE(start_at_menu(dump_case.options));
  const std::string image = dump_case.image;
  const std::string opening =
      std::string(*dump_case.key == '1' ? "\nDumping ROM to " : "\nDumping RAM to ") + image +
      "... ";
  std::string printed;
  ASSERT_TRUE(dump(dump_case.key, opening, printed));
  ASSERT_TRUE(leave());

  EXPECT_THAT(printed,
              HasSubstr("\nThis dump can not be trusted, so the earlier " + image +
                        " is left as it was"));
  EXPECT_TRUE(same_bytes(read_file(work() / image), earlier));
  const fs::path bad = work() / (image + ".bad");
  if (dump_case.received == 0) {
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
  } else {
    EXPECT_THAT(printed, HasSubstr("; what was received is in " + image + ".bad."));
    const std::string whole = *dump_case.key == '1' ? read_file(rom()) : save;
    EXPECT_TRUE(same_bytes(read_file(bad), whole.substr(0, dump_case.received)));
  }
  EXPECT_FALSE(fs::exists(work() / (image + ".part")));
}

INSTANTIATE_TEST_SUITE_P(
    Dumps, UntrustedDumpTest,
    testing::Values(Untrusted{"empty_rom", {"--truncate", "0"}, "1", "RAVELQUIST DEMO.gb", 0},
                    Untrusted{"short_rom", {"--truncate", "20000"}, "1", "RAVELQUIST DEMO.gb",
                              20000},
                    Untrusted{"short_save", {"--truncate", "1000"}, "2", "RAVELQUIST DEMO.sav",
                              1000},
                    // No header came, so there is no title to name the image after.
                    Untrusted{"silent_save", {"--silent"}, "2", ".sav", 0}),
    [](const testing::TestParamInfo<Untrusted> &info) { return info.param.name; });

struct Title {
  const char *name;
  const char *text;
  const char *file_stem;  // what the dump line names: the file as written
};

class HostileTitleTest : public DumpTest, public testing::WithParamInterface<Title> {};

// Whatever the title holds, the image is a plain file in the working folder,
// and the dump's line names it.
TEST_P(HostileTitleTest, ImageLandsInTheWorkingFolder) {
  const std::string title = GetParam().text;
  ASSERT_TRUE(start_at_menu({"--title", title}));
  std::string printed;
  ASSERT_TRUE(dump("1", "\nDumping ROM to " + std::string(GetParam().file_stem) + ".gb... ",
                   printed));
  ASSERT_TRUE(leave());

  std::vector<fs::path> images;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(scratch())) {
    if (entry.path().extension() == ".gb" && entry.path() != rom()) images.push_back(entry.path());
  }
  ASSERT_EQ(images.size(), 1u) << testing::PrintToString(images);
  EXPECT_EQ(images[0].parent_path(), work());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(images[0])));
  EXPECT_TRUE(same_bytes(read_file(images[0]), read_file(rom())));
}

INSTANTIATE_TEST_SUITE_P(Titles, HostileTitleTest,
                         testing::Values(Title{"slash_colon_star", "../EVIL:NAME*", ".._EVIL_NAME_"},
                                         Title{"backslash", "..\\EVIL", ".._EVIL"},
                                         Title{"device_name", "CON", "_CON"}),
                         [](const testing::TestParamInfo<Title> &info) { return info.param.name; });

// Gives a folder its write bit back, so that the next run can clear it.
struct WritableAgain {
  fs::path folder;
  ~WritableAgain() { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); }
};

TEST_F(DumpTest, ReadOnlyWorkingFolderIsReportedBeforeAskingTheReader) {
  ChildSetup setup;
  std::optional<WritableAgain> restore;
  if (geteuid() == 0) {
    // Permission bits do not stop root: a read-only mount of its own does.
    ChildSetup probe;
    probe.read_only_folder = work().string();
    if (run_to_end({"/bin/true"}, probe) != 0) {
      GTEST_SKIP() << "running as root on a machine that allows no private mounts, nothing "
                      "can make the working folder read-only";
    }
    setup.read_only_folder = work().string();
  } else {
    restore.emplace(WritableAgain{work()});
    fs::permissions(work(), fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write, fs::perm_options::remove);
  }
  ASSERT_TRUE(start_at_menu({}, setup));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_THAT(printed, HasSubstr("\nCan not create RAVELQUIST DEMO.gb.part: "));
  EXPECT_FALSE(reader().logged("READROM"));
  EXPECT_TRUE(fs::is_empty(work()));
}

// A link planted at the .part name must not lead the dump into the file it
// points to: the link goes, the image lands in the working folder, and the
// file behind the link stays as it was. Wine cannot remove a Unix link
// without the file behind it, so there the link is named and left.
TEST_F(DumpTest, PlantedPartLinkIsNotWrittenThrough) {
  const fs::path elsewhere = scratch() / "elsewhere.gb";
  write_file(elsewhere, "a file outside the working folder");
  const fs::path part = work() / (kRomImage + ".part");
  fs::create_symlink(elsewhere, part);
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  if (lane() == Lane::native) {
    EXPECT_EQ(printed, "#########32K########64K\nRemoved the leftover " + kRomImage +
                           ".part: no running program held it.");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work() / kRomImage)));
    EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
  } else {
    EXPECT_EQ(printed, "\nCan not create " + kRomImage +
                           ".part: it is a link, which cannot be removed here without what it "
                           "leads to. Nothing was asked of the reader.");
    EXPECT_FALSE(reader().logged("READROM"));
    EXPECT_TRUE(fs::is_symlink(part));
  }
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(elsewhere)));
  EXPECT_EQ(read_file(elsewhere), "a file outside the working folder");
}

// A link at the image's own name is replaced by the image, not written
// through: the file it led to stays as it was.
TEST_F(DumpTest, LinkAtTheImageNameIsReplacedNotWrittenThrough) {
  const fs::path elsewhere = scratch() / "elsewhere.gb";
  write_file(elsewhere, "a file outside the working folder");
  fs::create_symlink(elsewhere, work() / kRomImage);
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_EQ(printed, "#########32K########64K");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work() / kRomImage)));
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  EXPECT_EQ(read_file(elsewhere), "a file outside the working folder");
}

// What a dump cut off by a power cut leaves behind (no running program
// holds it) is removed, with a line, and the dump goes on.
TEST_F(DumpTest, LeftoverPartIsReplaced) {
  write_file(work() / (kRomImage + ".part"), std::string(100000, 'x'));
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_EQ(printed, "#########32K########64K\nRemoved the leftover " + kRomImage +
                         ".part: no running program held it.");
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  EXPECT_FALSE(fs::exists(work() / (kRomImage + ".part")));
}

// A folder at the .part name is not removed; nothing is asked of the reader.
TEST_F(DumpTest, FolderAtThePartNameIsNamedBeforeAskingTheReader) {
  fs::create_directory(work() / (kRomImage + ".part"));
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_EQ(printed, "\nCan not create " + kRomImage +
                         ".part: it is a folder. Nothing was asked of the reader.");
  EXPECT_FALSE(reader().logged("READROM"));
  EXPECT_TRUE(fs::is_directory(work() / (kRomImage + ".part")));
}

// A Windows build has no file size limit of its own to meet, and Wine
// itself would die of SIGXFSZ: the Linux build alone.
class NativeDumpTest : public DumpTest {};

TEST_F(NativeDumpTest, FileSizeLimitKeepsTheEarlierImage) {
  const std::string earlier = "an earlier image of this cartridge";
  write_file(work() / kRomImage, earlier);
  ChildSetup setup;
  setup.file_size_limit = 16384;
  ASSERT_TRUE(start_at_menu({}, setup));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  std::string next_cycle;
  ASSERT_TRUE(leave(&next_cycle));

  EXPECT_THAT(printed, HasSubstr("\nCould not write RAVELQUIST DEMO.gb"));
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), earlier));
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
  // The stream was still read to its end, not left for the header query.
  EXPECT_TRUE(reader().logged("sent 65536"));
  EXPECT_EQ(next_cycle, kDemoHeader);
}

// A part that another program holds locked, as another run holds the one it
// writes, is never removed: the dump takes a name of its own beside it.
TEST_F(NativeDumpTest, APartAnotherRunHoldsIsLeftAsItWas) {
  const fs::path held = work() / (kRomImage + ".part");
  write_file(held, "another run's dump so far");
  const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(start_at_menu());
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());
  close(fd);

  EXPECT_EQ(printed, "#########32K########64K");
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  EXPECT_EQ(read_file(held), "another run's dump so far");
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 2);
}

}  // namespace

namespace {

// --progress bar in the menu: the bar in the marks' place, ending in one
// line with the total, the time and the rate; --report writes the report.
TEST_F(DumpTest, MenuDrawsTheBarInPlaceOfTheMarksAndWritesTheReport) {
  ASSERT_TRUE(start_at_menu({}, {}, {"--progress", "bar", "--report"}));
  std::string printed;
  ASSERT_TRUE(dump("1", kDumpingRom, printed));
  ASSERT_TRUE(leave());

  EXPECT_TRUE(std::regex_match(
      printed, std::regex("\n  [^\n]*\r  64 KiB in \\d+:\\d\\d, \\d+\\.\\d KiB/s *\nReport: " +
                          std::string("RAVELQUIST DEMO") + "\\.gb\\.txt\\.")))
      << testing::PrintToString(printed);
  EXPECT_THAT(read_file(work() / (kRomImage + ".txt")), HasSubstr("\nTrusted: yes\n"));
}

}  // namespace
