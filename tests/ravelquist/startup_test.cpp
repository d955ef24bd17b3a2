/*
 * Checks what happens between the command line and the first job: start_up refuses bad arguments,
 * answers the options that only print, picks the port, opens it and sets how often dumps are read.
 * start_with runs it once against the fake line and gathers the status, both outputs and the line
 * for the jobs. The StartUp fixture gives each test an empty working directory, a reset fake and
 * port index 0, since config.ini, lists and the index would otherwise carry over. Tests that start
 * several times reset the fake themselves where earlier openings would confuse them. The last test
 * needs none of this and checks only the decision to pause at exit.
 */
#include "ravelquist/cli/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/exit_pause.h"
#include "ravelquist/cli/settings.h"
#include "scratch.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them

const std::string kBanner =
    "Ravelquist v1.4 by Thornbeckwork\n################################\n\n";
// Where ports have COM names, an index means something; elsewhere the device does.
const std::string kChoose =
    RS232_COM_NAMES ? "Choose the reader's port with its index in config.ini (the COM number "
                      "minus one), or with --port.\n"
                    : "Choose the reader's device with --port, for example --port /dev/ttyUSB0.\n";

// Without a status the start went through and the jobs may follow; a number means the program ends
// there with that exit status.
struct StartUpRun {
  std::optional<int> status;
  std::string out;
  std::string err;
  ReaderLine line;  // what the jobs get
};

// Standard error is captured around output_of, which captures standard output by itself. Both
// captures are ended before the return, since Google Test allows only one at a time for each
// stream and the next start begins new ones.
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
  // The fake line and cport_nr are global and outlive a test, unlike scratch_, which is made anew
  // with each fixture.
  void SetUp() override {
    fake::reset();
    cport_nr = 0;
  }
  ScratchDir scratch_;
};

}  // namespace

TEST_F(StartUp, RefusedCommandLinesPrintOneUsageLineAndOpenNothing) {
  write_file("config.ini", "x");  // would print a line if it were read
  // The last two lines hold a valid --help or --version before the mistake: the whole line is
  // judged first, so neither may print its answer.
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
    // The first line break must also be the last character, which makes it one line. An empty text
    // would pass here, as npos equals 0 - 1 in size_t, so the check of the prefix above is needed
    // too.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << run.err;
  }
  EXPECT_TRUE(fake::opened().empty());
}

TEST_F(StartUp, VersionHelpAndListEndAtOnceWithoutOpening) {
  fake::set_ports({"/dev/ttyUSB0  COM1  usb-1a86_USB_Serial-if00-port0"});
  // The answer stands alone, without the banner, so that a script can read it.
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
  // If this were read, the opening line would name another port than the one asked for.
  write_file("config.ini", "COM5");
  StartUpRun run = start_with({"--port", "/dev/ttyACM3"});
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.out, kBanner + "Opening PORT /dev/ttyACM3...\n\n");
  // A device given by its path takes index 0, and the path is handed over separately. A COM name
  // needs no path: its index is the number minus one, so COM12 below opens 11.
  ASSERT_EQ(fake::opened(), std::vector<int>{0});
  EXPECT_EQ(fake::chosen_device(0), "/dev/ttyACM3");

  fake::reset();
  run = start_with({"-pCOM12"});
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 12...\n\n");
  EXPECT_EQ(fake::opened(), std::vector<int>{11});
}

TEST_F(StartUp, WithoutPortOptionTheIndexComesFromConfig) {
  // The file holds an index, not a COM number: 2 opens index 2, which is shown as COM PORT 3 and
  // named COM3.
  write_file("config.ini", "2\n");
  StartUpRun run = start_with({});
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 3...\n\n");
  EXPECT_EQ(fake::opened(), std::vector<int>{2});
  EXPECT_EQ(run.line.port, 2);
  EXPECT_EQ(run.line.name, "COM3");
}

// --port auto takes the one port whose USB ids are a usual reader chip's and
// opens it as --port would; with none or several it opens nothing.
TEST_F(StartUp, PortAutoOpensTheOneReaderPortOrListsThePorts) {
  const auto usb = [](const std::string &name, unsigned vendor, unsigned product) {
    return RS232_PortDetails{name + "  usb-x", name, RS232_UsbIds{vendor, product}};
  };
  // The first two have ids that count as a reader's chip. The prolific port is a USB one whose ids
  // do not count, and pty has no USB ids at all.
  const RS232_PortDetails ch340 = usb("/dev/ttyUSB1", 0x1A86, 0x7523);
  const RS232_PortDetails arduino = usb("/dev/ttyACM0", 0x2341, 0x0043);
  const RS232_PortDetails prolific = usb("/dev/ttyUSB0", 0x067B, 0x2303);
  const RS232_PortDetails pty = {"/dev/pts/3  COM1 (RAVELQUIST_COM1)", "/dev/pts/3", std::nullopt};
  const std::string none =
      "No port looks like a cartridge reader (CH340, FTDI, CP210x or Arduino): choose one with "
      "--port.\n";
  const std::string several = "Several ports look like a cartridge reader: choose one with --port.\n";
  const struct {
    const char *what;
    std::vector<RS232_PortDetails> ports;
    std::optional<int> status;
    std::string after_banner;
    std::string port_name;  // "auto" when none was chosen, and nothing opened
    std::string device;     // what index 0 was given to open
  } cases[] = {
      {"one among others", {prolific, ch340, pty}, std::nullopt,
       "Opening PORT /dev/ttyUSB1...\n\n", "/dev/ttyUSB1", "/dev/ttyUSB1"},
      {"a COM port", {{"COM5  USB-SERIAL CH340 (COM5)", "COM5", RS232_UsbIds{0x1A86, 0x7523}}},
       std::nullopt, "Opening COM PORT 5...\n\n", "COM5", ""},
      {"none that is a reader's", {prolific, pty}, 1,
       none + "/dev/ttyUSB0  usb-x\n/dev/pts/3  COM1 (RAVELQUIST_COM1)\n", "auto", ""},
      {"no ports", {}, 1, none + "No serial ports found\n", "auto", ""},
      {"two", {ch340, prolific, arduino}, 2,
       several + "/dev/ttyUSB1  usb-x  (reader chip: CH340)\n"
                 "/dev/ttyACM0  usb-x  (reader chip: Arduino)\n",
       "auto", ""},
  };
  for (const auto &c : cases) {
    fake::reset();
    fake::set_port_details(c.ports);
    const StartUpRun run = start_with({"--port", "auto"});
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.out, kBanner + c.after_banner) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(run.line.name, c.port_name) << c.what;
    EXPECT_EQ(fake::opened().size(), c.status ? 0u : 1u) << c.what;
    // A COM port is opened by its index alone, so the device stays empty there, as it does when
    // nothing was opened.
    EXPECT_EQ(fake::chosen_device(0), c.device) << c.what;
  }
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
    // The output is captured only to keep the banner out of the test's own; the text is dropped.
    output_of([&] {
      EXPECT_EQ(start_up(parse_command_line(c.arguments), checks, line, console), std::nullopt);
    });
    EXPECT_EQ(checks.rom_passes, c.rom_passes) << shown;
    EXPECT_EQ(checks.save_passes, c.save_passes) << shown;
  }
}

TEST_F(StartUp, FailedOpenIsFollowedByItsReasonThePortsAndHowToChoose) {
  // The reason names the device that the system refused, although the command line said COM9, so
  // the user can find it in the list of ports that follows.
  fake::fail_opens("/dev/ttyACM0", "Permission denied", RS232_OpenFault::denied);
  fake::set_ports({"/dev/ttyUSB0  COM1", "/dev/ttyACM0  COM9"});
  StartUpRun run = start_with({"--port", "COM9"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 9...\n\nunable to open comport\n"
                               "Can not open comport\n/dev/ttyACM0: Permission denied\n"
                               "/dev/ttyUSB0  COM1\n/dev/ttyACM0  COM9\n" +
                         kChoose);

  fake::reset();
  fake::fail_opens();
  // The start before this one chose another port. The next has neither --port nor a config.ini, so
  // it takes the index as it stands, and 0 is what gives COM PORT 1.
  cport_nr = 0;
  run = start_with({});
  EXPECT_EQ(run.out, kBanner + "Opening COM PORT 1...\n\nunable to open comport\n"
                               "Can not open comport\n/dev/ttyUSB0: No such file or directory\n"
                               "No serial ports found\n" +
                         kChoose);

  // A port that is there but held by another is not followed by "none found".
  fake::reset();
  // The fault, not the wording, decides the last line: busy means that a port was found, hence "No
  // other serial ports found".
  fake::fail_opens("/dev/pts/7", "the port is held by another program", RS232_OpenFault::busy);
  run = start_with({"--port", "/dev/pts/7"});
  EXPECT_EQ(run.out, kBanner + "Opening PORT /dev/pts/7...\n\nunable to open comport\n"
                               "Can not open comport\n/dev/pts/7: the port is held by another "
                               "program\nNo other serial ports found\n" +
                         kChoose);
}

// A list asked for by name that gives no list ends the start before the
// port is opened; one found in the folder is only skipped.
TEST_F(StartUp, AListNamedWithDatThatCannotBeUsedEndsItBeforeThePortOpens) {
  const std::string good = "game ( name \"T\" rom ( name \"t.gb\" size 32768 crc 46df91ad ) )\n";
  write_file("good.list", good);
  // The bracket is never closed, so this can not be read as a list. The folder below exists under
  // its name but holds no text to read.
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
    // The cases share one folder, so a found.dat left by the last one would be picked up by the
    // next. Removing a file that is not there is no error.
    std::filesystem::remove("found.dat");
    if (!c.in_folder.empty()) write_file(c.in_folder, "game (\n");
    const StartUpRun run = start_with(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(fake::opened().empty(), c.status.has_value()) << c.what;
  }
}

// Read by position, a pause needs 1 as the first value and true as the second. If the third is
// true, the fourth must be as well: {1, true, true, false} does not pause, while {1, true, false,
// false} does. The empty case has 0 first and so never pauses.
TEST(PausesBeforeExit, OnlyInAWindowOfItsOwnAndNotWhenTurnedOff) {
  const struct {
    const char *what;
    ConsoleFacts console;
    bool pauses;
  } cases[] = {
      {"double-clicked", {1, true, false, true}, true},
      {"double-clicked into Windows Terminal", {1, true, false, false}, true},
      {"from a command prompt", {2, true, false, true}, false},
      {"input from a pipe", {1, false, false, true}, false},
      {"no console (POSIX)", {}, false},
      {"Wine in a Unix terminal", {1, true, true, false}, false},
      {"Wine's own console window", {1, true, true, true}, true},
      {"Wine, from a Windows program's console", {2, true, true, true}, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pauses_before_exit(c.console, false), c.pauses) << c.what;
    // The second argument wins over the facts, also in the cases that would pause.
    EXPECT_FALSE(pauses_before_exit(c.console, true)) << c.what;  // --no-pause
  }
}
