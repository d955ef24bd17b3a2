// A reader that goes away or never stops, and a user who stops the program
// mid-job: each ends the program with a clear line, and no backup is lost.
#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>

#include "e2e_test.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;

const std::string kGoneStart = "\nThe reader is gone (";
const std::string kGoneEnd = "). Plug it back in and start Ravelquist again.\n";

struct Unplug {
  const char *name;
  std::vector<std::string> options;
  const char *key;     // the job chosen at the menu; nullptr: none, the header query is cut off
  const char *report;  // what the job says before the gone line, if anything
};

class UnplugTest : public EndToEndTest, public testing::WithParamInterface<Unplug> {};

// Whatever the reader was doing, the program says it is gone and ends, and
// the files it had are as they were.
TEST_P(UnplugTest, SaysTheReaderIsGoneAndEndsWithStatus1) {
  const Unplug &unplug = GetParam();
  const std::string earlier_rom = "an earlier image of this cartridge";
  const std::string save = pattern_bytes(8192);
  const std::string cartridge = pattern_bytes(8191) + "!";
  write_file(work() / kRomImage, earlier_rom);
  write_file(work() / kSave, save);
  write_file(cartridge_save(), cartridge);
  if (unplug.key == nullptr) {
    ASSERT_TRUE(start_reader(unplug.options));
    wire(1, reader().device());
    start_program();
  } else {
    ASSERT_TRUE(start_at_menu(unplug.options));
    ASSERT_TRUE(program().send_line(unplug.key));
  }
  if (unplug.key != nullptr && *unplug.key == '3') {
    ASSERT_TRUE(program().expect(kConfirm));
    ASSERT_TRUE(program().send_line("y"));
  }
  std::string report;
  ASSERT_TRUE(program().expect(kGoneStart, &report));
  ASSERT_TRUE(program().exits_with(1));
  ASSERT_TRUE(reader().stop());

  EXPECT_THAT(program().transcript(), EndsWith(kGoneEnd));
  if (unplug.report != nullptr) {
    EXPECT_THAT(report, HasSubstr(unplug.report));
  }
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), earlier_rom));
  EXPECT_TRUE(same_bytes(read_file(work() / kSave), save));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), cartridge));
  EXPECT_FALSE(fs::exists(work() / (kRomImage + ".part")));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, UnplugTest,
    testing::Values(Unplug{"after_the_header", {"--hang-up-after-header"}, nullptr, nullptr},
                    Unplug{"mid_dump",
                           {"--hang-up-after-bytes", "20000"},
                           "1",
                           "; what was received is in RAVELQUIST DEMO.gb.bad."},
                    Unplug{"mid_upload",
                           {"--hang-up-after-blocks", "10"},
                           "3",
                           "\nThe save file holds 8192 bytes, but the reader took only 640.\nThe "
                           "save in the cartridge is now partly written: write it again once the "
                           "reader is back."}),
    [](const testing::TestParamInfo<Unplug> &info) { return info.param.name; });

class FaultTest : public EndToEndTest {};

// Stale input is waited out before each command, but not forever.
TEST_F(FaultTest, ReaderThatNeverStopsSendingIsGivenUpOn) {
  ASSERT_TRUE(start_reader({"--flood"}));
  wire(1, reader().device());
  start_program();
  ASSERT_TRUE(program().expect(
      "\nThe reader keeps sending and does not stop, so nothing was asked of it. Unplug it, plug "
      "it back in and start Ravelquist again.\n"));
  ASSERT_TRUE(program().exits_with(1));
  ASSERT_TRUE(reader().stop());
}

struct Stop {
  const char *name;
  int signal_number;
  int status;
};

// Ctrl-C, which Wine hands to the Windows build as the console's Ctrl-C
// event when its process gets SIGINT; on the Linux build also a closed
// terminal (SIGHUP) and a polite kill (SIGTERM).
class InterruptTest : public EndToEndTest, public testing::WithParamInterface<Stop> {};

// The half-made image goes, and the earlier one stays.
TEST_P(InterruptTest, MidDumpRemovesThePartialImage) {
  const std::string earlier = "an earlier image of this cartridge";
  write_file(work() / kRomImage, earlier);
  ASSERT_TRUE(start_at_menu({"--paced"}));
  ASSERT_TRUE(program().send_line("1"));
  ASSERT_TRUE(program().expect("\nDumping ROM to " + kRomImage + "... #"));
  ASSERT_TRUE(fs::exists(work() / (kRomImage + ".part")));
  ASSERT_EQ(kill(program().pid(), GetParam().signal_number), 0);
  ASSERT_TRUE(program().exits_with(GetParam().status));

  EXPECT_THAT(program().transcript(),
              EndsWith("\nInterrupted: the dump was stopped and not saved; an earlier " +
                       kRomImage + " is left as it was.\n"));
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), earlier));
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

// The user is told that the cartridge now holds half a save.
TEST_P(InterruptTest, MidUploadSaysTheSaveIsPartlyWritten) {
  write_file(work() / kSave, pattern_bytes(8192));
  ASSERT_TRUE(start_at_menu());
  ASSERT_TRUE(program().send_line("3"));
  ASSERT_TRUE(program().expect(kConfirm));
  ASSERT_TRUE(program().send_line("y"));
  ASSERT_TRUE(program().expect("\nWriting to RAM from " + kSave + "... #"));
  ASSERT_EQ(kill(program().pid(), GetParam().signal_number), 0);
  ASSERT_TRUE(program().exits_with(GetParam().status));
  ASSERT_TRUE(reader().stop());

  EXPECT_THAT(program().transcript(),
              EndsWith(" bytes: the save in the cartridge is now partly written. Write it again "
                       "before you play.\n"));
  EXPECT_FALSE(reader().logged("upload 8192"));
}

std::string stop_name(const testing::TestParamInfo<Stop> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(CtrlC, InterruptTest, testing::Values(Stop{"sigint", SIGINT, 130}),
                         stop_name);
// Windows has no such signals.
INSTANTIATE_TEST_SUITE_P(Native, InterruptTest,
                         testing::Values(Stop{"sighup", SIGHUP, 129},
                                         Stop{"sigterm", SIGTERM, 143}),
                         stop_name);

class NativeFaultTest : public EndToEndTest {};

// Output into a pipe whose reader has gone (`ravelquist | head`) is lost,
// but the dump goes on to its end and is kept as any clean dump is.
TEST_F(NativeFaultTest, OutputIntoAClosedPipeDoesNotStopADump) {
  ASSERT_TRUE(make_rom({"--demo-rom-code", "0"}));
  ASSERT_TRUE(start_at_menu({"--paced"}));
  ASSERT_TRUE(program().send_line("1"));
  ASSERT_TRUE(program().expect(kDumpingRom + "#"));
  program().close_output();
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  ASSERT_TRUE(reader().stop());

  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

}  // namespace
