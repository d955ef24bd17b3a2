// Start-up, port selection and the menu's keys.
#include <gmock/gmock.h>

#include <filesystem>

#include "e2e_test.h"
#include "scratch.h"

namespace {

class MenuTest : public EndToEndTest {};

struct Leaving {
  const char *name;
  const char *line;  // nullptr: the input ends instead
};

class LeavingTest : public EndToEndTest, public testing::WithParamInterface<Leaving> {};

// Every key but 1, 2 and 3 leaves at once, and so does the end of input.
TEST_P(LeavingTest, ShowsHeaderAndMenuThenEndsCleanly) {
  ASSERT_TRUE(start_at_menu());
  if (GetParam().line != nullptr) {
    ASSERT_TRUE(program().send_line(GetParam().line));
  } else {
    program().close_input();
  }
  ASSERT_TRUE(program().exits_with(0));
  EXPECT_EQ(program().transcript(), banner(1) + kDemoHeader + kMenu);
  EXPECT_EQ(reader().log(), std::vector<std::string>{"HEADER"});
}

INSTANTIATE_TEST_SUITE_P(Keys, LeavingTest,
                         testing::Values(Leaving{"exit_option", "4"}, Leaving{"other_key", "x"},
                                         Leaving{"empty_line", ""},
                                         Leaving{"end_of_input", nullptr}),
                         [](const testing::TestParamInfo<Leaving> &info) { return info.param.name; });

// Only the first two bytes of config.ini count: "123" is index 12, COM13.
TEST_F(MenuTest, ConfigFileSelectsPortByItsFirstTwoBytes) {
  write_file(work() / "config.ini", "123");
  ASSERT_TRUE(start_reader());
  wire(13, reader().device());
  wire(1, unopenable_device());  // so a program that ignores config.ini fails
  start_program();
  ASSERT_TRUE(program().expect(kMenu));
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  EXPECT_EQ(program().transcript(), banner(13) + kDemoHeader + kMenu);
}

// A config.ini that is a folder gets one line, and COM1 is tried.
TEST_F(MenuTest, ConfigFolderIsNamedAndCom1Used) {
  std::filesystem::create_directory(work() / "config.ini");
  ASSERT_TRUE(start_at_menu());
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  std::string opening = banner(1);
  opening.insert(opening.find("Opening"), "Can not read config.ini: it is a folder. Using COM1.\n");
  EXPECT_EQ(program().transcript(), opening + kDemoHeader + kMenu);
}

struct OpenFailure {
  const char *name;
  const char *config;  // nullptr: no config.ini, so COM1
  int shown_port;
  const char *reason;
  bool system_asked;  // then a line names the device and gives the system's words
};

class OpenFailureTest : public EndToEndTest, public testing::WithParamInterface<OpenFailure> {
 protected:
  // What the system says of the unopenable device behind COM1: Wine
  // refuses a folder as it refuses a port that another program holds.
  std::string system_reason_for_com1() {
    if (lane() == Lane::native) return unopenable_device() + ": No such file or directory\n";
    return "\\\\.\\COM1: Access denied\n";
  }
};

TEST_P(OpenFailureTest, NamesTheReasonAndEndsWithStatus1) {
  if (GetParam().config != nullptr) write_file(work() / "config.ini", GetParam().config);
  wire(1, unopenable_device());
  start_program();
  ASSERT_TRUE(program().exits_with(1));
  // The system's reason, then the ports present, lie between the two failure
  // lines and the advice.
  std::string failure =
      banner(GetParam().shown_port) + GetParam().reason + "\nCan not open comport\n";
  if (GetParam().system_asked) failure += system_reason_for_com1();
  EXPECT_THAT(program().transcript(), testing::StartsWith(failure));
  EXPECT_THAT(program().transcript(), testing::EndsWith(choose_port(lane())));
  if (lane() == Lane::native) {
    EXPECT_THAT(program().transcript(),
                testing::HasSubstr("\n" + unopenable_device() + "  COM1 (RAVELQUIST_COM1)\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, OpenFailureTest,
    testing::Values(OpenFailure{"index_16", "16", 17, "illegal comport number", false},
                    OpenFailure{"index_minus_1", "-1", 0, "illegal comport number", false},
                    OpenFailure{"no_device", nullptr, 1, "unable to open comport", true}),
    [](const testing::TestParamInfo<OpenFailure> &info) { return info.param.name; });

// Wine opens a COM port for a second program however the first one opened
// it (share mode 0 included), so only the Linux build can show this.
class NativeMenuTest : public EndToEndTest {};

// The port is the first program's alone, as on Windows.
TEST_F(NativeMenuTest, SecondProgramCannotOpenTheBusyPort) {
  ASSERT_TRUE(start_at_menu());
  start_program();
  ASSERT_TRUE(program(1).exits_with(1));
  EXPECT_THAT(program(1).transcript(),
              testing::StartsWith(banner(1) + "unable to open comport\nCan not open comport\n" +
                                  reader().device() + ": the port is held by another program\n"));

  ASSERT_TRUE(program(0).send_line("4"));
  ASSERT_TRUE(program(0).exits_with(0));
  EXPECT_EQ(program(0).transcript(), banner(1) + kDemoHeader + kMenu);
}

class RefusalTest : public EndToEndTest, public testing::WithParamInterface<const char *> {};

// Only a lower-case "y" goes on to the upload.
TEST_P(RefusalTest, AbortsAndRunsTheNextCycle) {
  write_file(work() / "RAVELQUIST DEMO.sav", pattern_bytes(8192));
  ASSERT_TRUE(start_at_menu());
  ASSERT_TRUE(program().send_line("3"));
  ASSERT_TRUE(program().expect(kConfirm));
  ASSERT_TRUE(program().send_line(GetParam()));
  ASSERT_TRUE(program().expect(kMenu));
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));

  EXPECT_EQ(program().transcript(),
            banner(1) + kDemoHeader + kMenu + "\nGoing to write to RAM from RAVELQUIST DEMO.sav..." +
                kConfirm + "Aborted.\n\n\n" + kDemoHeader + kMenu);
  EXPECT_FALSE(reader().logged("WRITERAM"));
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusalTest, testing::Values("Y", "n", ""),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return *info.param == '\0' ? std::string("empty_line")
                                                      : std::string("key_") + info.param;
                         });

// The first character of a line is the key; the rest of the line is dropped,
// not taken as the next menu's answer.
TEST_F(MenuTest, OnlyFirstCharacterOfLineCounts) {
  ASSERT_TRUE(start_at_menu());
  ASSERT_TRUE(program().send_line("12"));
  ASSERT_TRUE(program().expect(kDumpingRom));
  ASSERT_TRUE(program().expect(kMenu));
  program().close_input();
  ASSERT_TRUE(program().exits_with(0));

  EXPECT_TRUE(reader().logged("READROM"));
  EXPECT_FALSE(reader().logged("READRAM"));
  EXPECT_EQ(program().transcript().find("Dumping RAM"), std::string::npos);
}

}  // namespace
