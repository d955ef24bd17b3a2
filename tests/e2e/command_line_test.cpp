// The command line: options that end the program at once, --port, and what
// a user sees when the port or the reader is not the right one.
#include <gmock/gmock.h>

#include <sstream>

#include "e2e_test.h"
#include "scratch.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class CommandLineTest : public EndToEndTest {
 protected:
  // The reader on `device`'s COM port, or nowhere; COM1 leads nowhere, so a
  // program that ignores --port fails to open.
  testing::AssertionResult start_reader_elsewhere() {
    testing::AssertionResult started = start_reader();
    wire(1, unopenable_device());
    return started;
  }
  testing::AssertionResult leave_at_menu() {
    testing::AssertionResult step = program().expect(kMenu);
    if (!step) return step;
    step = program().send_line("4");
    return step ? program().exits_with(0) : step;
  }
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(CommandLineTest, UnknownOptionGivesOneUsageLineAndStatus2) {
  ASSERT_TRUE(start_reader());
  wire(1, reader().device());
  start_program_with({"--bogus"});
  ASSERT_TRUE(program().exits_with(2));
  EXPECT_EQ(program().transcript(), "");
  std::vector<std::string> errors = lines_of(program_errors());
  EXPECT_THAT(errors,
              testing::Contains(StartsWith("ravelquist: unknown option \"--bogus\"; usage:")));
  EXPECT_THAT(errors, testing::Contains(HasSubstr("usage:")).Times(1));
  EXPECT_TRUE(reader().log().empty());
}

// Input stays open: a program that waited for Enter would never end.
TEST_F(CommandLineTest, EndsWithoutWaitingWhenInputIsAPipe) {
  start_program_with({"--version"});
  ASSERT_TRUE(program().exits_with(0));
  EXPECT_EQ(program().transcript(), "Ravelquist 1.4\n");
}

TEST_F(CommandLineTest, NoAnswerLineStandsWhereTheHeaderWouldBe) {
  ASSERT_TRUE(start_at_menu({"--silent"}));
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  EXPECT_EQ(program().transcript(), banner(1) + no_answer("COM1") + kMenu);
}

// Windows reaches COM ports beyond the sixteen indices by name; elsewhere
// they are refused, since only the device path reaches them.
TEST_F(CommandLineTest, PortBeyondTheSixteenIndices) {
  ASSERT_TRUE(start_reader_elsewhere());
  wire(20, reader().device());
  start_program_with({"--port", "COM20"});
  if (lane() == Lane::native) {
    ASSERT_TRUE(program().exits_with(2));
    EXPECT_EQ(program().transcript(), "");
    EXPECT_THAT(program_errors(), HasSubstr("COM20 is not a port here: COM1 to COM16"));
    return;
  }
  ASSERT_TRUE(leave_at_menu());
  EXPECT_EQ(program().transcript(), banner(20) + kDemoHeader + kMenu);
  EXPECT_EQ(reader().log(), std::vector<std::string>{"HEADER"});
}

TEST_F(CommandLineTest, ListShowsThePortsAndEnds) {
  ASSERT_TRUE(start_reader());
  wire(3, reader().device());
  wire(20, reader().device());
  start_program_with({"-l"});
  ASSERT_TRUE(program().exits_with(0));
  std::vector<std::string> lines = lines_of(program().transcript());
  if (lane() == Lane::native) {
    // What else is listed depends on the machine's /dev; COM20 is not one
    // of the sixteen, so its variable is never read.
    EXPECT_THAT(lines, testing::Contains(reader().device() + "  COM3 (RAVELQUIST_COM3)"));
    EXPECT_THAT(lines, testing::Not(testing::Contains(HasSubstr("COM20"))));
  } else {
    // Wine lists its own ports too, from the machine's /dev/ttyS*.
    EXPECT_THAT(lines, testing::Each(testing::MatchesRegex("COM[0-9]+(  .*)?")));
    EXPECT_THAT(lines, testing::Contains(StartsWith("COM3  ")));
    EXPECT_THAT(lines, testing::Contains(StartsWith("COM20  ")));
  }
}

// A pty has no USB ids, nor has a COM port that Wine makes of one: no port
// looks like a reader, and the ports there are follow.
TEST_F(CommandLineTest, PortAutoWithoutAReaderChipListsThePortsAndEndsWithStatus1) {
  ASSERT_TRUE(start_reader());
  wire(3, reader().device());
  start_program_with({"--port", "auto"});
  ASSERT_TRUE(program().exits_with(1));
  EXPECT_THAT(program().transcript(),
              StartsWith("Ravelquist v1.4 by Thornbeckwork\n################################\n\n"
                         "No port looks like a cartridge reader (CH340, FTDI, CP210x or Arduino): "
                         "choose one with --port.\n"));
  std::vector<std::string> lines = lines_of(program().transcript());
  if (lane() == Lane::native) {
    EXPECT_THAT(lines, testing::Contains(reader().device() + "  COM3 (RAVELQUIST_COM3)"));
  } else {
    EXPECT_THAT(lines, testing::Contains(StartsWith("COM3  ")));
  }
  EXPECT_THAT(lines, testing::Not(testing::Contains(HasSubstr("Opening"))));
  EXPECT_TRUE(reader().log().empty());
}

// The port option beats config.ini, which is not even read.
class NativeCommandLineTest : public CommandLineTest {};

TEST_F(NativeCommandLineTest, PortOptionOpensTheDevicePath) {
  write_file(work() / "config.ini", "COM");
  ASSERT_TRUE(start_reader_elsewhere());
  start_program_with({"--port", reader().device()});
  ASSERT_TRUE(leave_at_menu());
  EXPECT_EQ(program().transcript(), banner(reader().device()) + kDemoHeader + kMenu);
}

}  // namespace
