#include "ravelquist/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/exit_pause.h"
#include "ravelquist/settings.h"
#include "scratch.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them

const std::string kBanner =
    "Ravelquist v1.4 by Thornbeckwork\n################################\n\n";
const std::string kChoose =
    "Choose the reader's port with its index in config.ini (the COM number minus one), or with "
    "--port.\n";

struct StartUpRun {
  std::optional<int> status;
  std::string out;
  std::string err;
  ReaderLine line;  // what the jobs get
};

StartUpRun start_with(const std::vector<std::string> &arguments) {
  StartUpRun run;
  testing::internal::CaptureStderr();
  Checks checks;
  run.out = output_of(
      [&] { run.status = start_up(parse_command_line(arguments), checks, run.line, console); });
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

class StartUp : public testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    cport_nr = 0;
  }
  ScratchDir scratch_;
};

}  // namespace

TEST_F(StartUp, RefusedCommandLinesPrintOneUsageLineAndOpenNothing) {
  write_file("config.ini", "x");  // would print a line if it were read
  const std::vector<std::vector<std::string>> refused = {
      {"--bogus"}, {"--port"}, {"-p", "COM0"}, {"--port", ""}, {"extra"}, {"--list=1"},
      {"--help", "--bogus"}, {"--version", "-p", "COM999"},
  };
  for (const auto &arguments : refused) {
    StartUpRun run = start_with(arguments);
    std::string shown = testing::PrintToString(arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err.rfind("ravelquist: ", 0), 0u) << shown << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << run.err;
  }
  EXPECT_TRUE(fake::opened().empty());
}

TEST_F(StartUp, VersionHelpAndListEndAtOnceWithoutOpening) {
  fake::set_ports({"/dev/ttyUSB0  COM1  usb-1a86_USB_Serial-if00-port0"});
  EXPECT_EQ(start_with({"--version"}).out, "Ravelquist 1.4\n");
  StartUpRun help = start_with({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: ravelquist", 0), 0u) << help.out;
  StartUpRun list = start_with({"-l"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "/dev/ttyUSB0  COM1  usb-1a86_USB_Serial-if00-port0\n");
  fake::set_ports({});
  EXPECT_EQ(start_with({"--list"}).out, "No serial ports found\n");
  EXPECT_TRUE(fake::opened().empty());
}

TEST_F(StartUp, PortOptionOpensItsPortAndLeavesConfigUnread) {
  write_file("config.ini", "COM5");
  StartUpRun run = start_with({"--port", "/dev/ttyACM3"});
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.out, kBanner + "Opening PORT /dev/ttyACM3...\n\n");
  ASSERT_EQ(fake::opened(), std::vector<int>{0});
  EXPECT_EQ(fake::chosen_device(0), "/dev/ttyACM3");

  fake::reset();
  run = start_with({"-pCOM12"});
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 12...\n\n");
  EXPECT_EQ(fake::opened(), std::vector<int>{11});
}

TEST_F(StartUp, WithoutPortOptionTheIndexComesFromConfig) {
  write_file("config.ini", "2\n");
  StartUpRun run = start_with({});
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 3...\n\n");
  EXPECT_EQ(fake::opened(), std::vector<int>{2});
  EXPECT_EQ(run.line.port, 2);
  EXPECT_EQ(run.line.name, "COM3");
}

// A save can not be dumped again once its battery is dead: the commands read
// saves twice. The menu reads everything once, as it always has.
TEST_F(StartUp, ChoosesHowOftenEachDumpIsRead) {
  const struct {
    std::vector<std::string> arguments;
    int rom_passes;
    int save_passes;
  } cases[] = {
      {{}, 1, 1},
      {{"--passes", "3"}, 3, 3},
      {{"dump-save"}, 1, 2},
      {{"--yes", "erase-save"}, 1, 2},
      {{"--passes=1", "dump-save"}, 1, 1},
      {{"--passes", "2", "dump-rom"}, 2, 2},
  };
  for (const auto &c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    Checks checks;
    ReaderLine line;
    output_of([&] {
      EXPECT_EQ(start_up(parse_command_line(c.arguments), checks, line, console), std::nullopt);
    });
    EXPECT_EQ(checks.rom_passes, c.rom_passes) << shown;
    EXPECT_EQ(checks.save_passes, c.save_passes) << shown;
  }
}

TEST_F(StartUp, FailedOpenIsFollowedByItsReasonThePortsAndHowToChoose) {
  fake::fail_opens("/dev/ttyACM0", "Permission denied");
  fake::set_ports({"/dev/ttyUSB0  COM1", "/dev/ttyACM0  COM9"});
  StartUpRun run = start_with({"--port", "COM9"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 9...\n\nunable to open comport\n"
                               "Can not open comport\n/dev/ttyACM0: Permission denied\n"
                               "/dev/ttyUSB0  COM1\n/dev/ttyACM0  COM9\n" +
                         kChoose);

  fake::reset();
  fake::fail_opens();
  cport_nr = 0;
  run = start_with({});
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 1...\n\nunable to open comport\n"
                               "Can not open comport\n/dev/ttyUSB0: No such file or directory\n"
                               "No serial ports found\n" +
                         kChoose);
}

// A list asked for by name that gives no list ends the start before the
// port is opened; one found in the folder is only skipped.
TEST_F(StartUp, AListNamedWithDatThatCannotBeUsedEndsItBeforeThePortOpens) {
  const std::string good = "game ( name \"T\" rom ( name \"t.gb\" size 32768 crc 46df91ad ) )\n";
  write_file("good.list", good);
  write_file("broken.list", "game (\n");
  std::filesystem::create_directory("folder.list");
  const auto refusal = [](const std::string &file) {
    return "ravelquist: the list " + file +
           " named with --dat can not be used, so no port was opened.\n";
  };
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    std::string in_folder;  // a broken *.dat found there, if any
    std::optional<int> status;
    std::string err;
  } cases[] = {
      {"missing", {"--dat", "typo.list"}, "", 2, refusal("typo.list")},
      {"broken", {"--dat", "good.list", "--dat", "broken.list"}, "", 2, refusal("broken.list")},
      {"a folder", {"--dat", "folder.list"}, "", 2, refusal("folder.list")},
      {"found in the folder too", {"--dat", "./found.dat"}, "found.dat", 2,
       refusal("./found.dat")},
      {"good", {"--dat", "good.list"}, "found.dat", std::nullopt, ""},
  };
  for (const auto &c : cases) {
    fake::reset();
    std::filesystem::remove("found.dat");
    if (!c.in_folder.empty()) write_file(c.in_folder, "game (\n");
    const StartUpRun run = start_with(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(fake::opened().empty(), c.status.has_value()) << c.what;
  }
}

TEST(PausesBeforeExit, OnlyInAWindowOfItsOwnAndNotWhenTurnedOff) {
  EXPECT_TRUE(pauses_before_exit(true, false));
  EXPECT_FALSE(pauses_before_exit(true, true));
  EXPECT_FALSE(pauses_before_exit(false, false));  // a shell's console, or piped input
  EXPECT_FALSE(pauses_before_exit(false, true));
}
