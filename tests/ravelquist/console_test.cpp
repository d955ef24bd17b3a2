/*
 * Checks how typed input becomes single keys and how the lines told to the console are spread over
 * standard output and standard error. The key tests load one whole input and then read from it
 * repeatedly, so what a read leaves behind shows in the read after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ravelquist/cli/console.h"
#include "ravelquist/cli/console_events.h"
#include "scratch.h"

namespace {

// The keys that successive reads give for `input`.
std::vector<int> keys_for(const std::string &input, int reads) {
  set_input(input);
  std::vector<int> keys;
  for (int i = 0; i < reads; ++i) keys.push_back(read_one_letter());
  return keys;
}

}  // namespace

TEST(ReadOneLetter, TakesTheFirstCharacterAndDropsTheRestOfTheLine) {
  // The first read takes the 1 and discards "2\n", so the second starts at the 4 and not at the 2.
  EXPECT_EQ(keys_for("12\n4\n", 2), (std::vector<int>{'1', '4'}));
  EXPECT_EQ(keys_for("y\n", 2), (std::vector<int>{'y', EOF}));
  // With no newline to end it, the line ends with the input.
  EXPECT_EQ(keys_for("x", 2), (std::vector<int>{'x', EOF}));
}

TEST(ReadOneLetter, AnswersAnEmptyLineAtOnce) {
  EXPECT_EQ(keys_for("\n3\n", 2), (std::vector<int>{'\n', '3'}));
}

TEST(ReadOneLetter, GivesEndOfInputWhenThereIsNoMore) {
  EXPECT_EQ(keys_for("", 2), (std::vector<int>{EOF, EOF}));
}

// A command's errors go to standard error, each on a line of its own, the
// output's open line ended first; the menu keeps them among its output.
TEST(ConsoleEvents, ACommandsErrorLinesGoToStandardErrorAndTheMenusStay) {
  const auto show = [](ErrorLines errors, std::string &err) {
    ConsoleEvents console(false, errors);
    // Standard error is captured around output_of, so one run of calls gives both streams apart
    // and a line on the wrong one shows.
    testing::internal::CaptureStderr();
    const std::string out = output_of([&] {
      console.say(LineKind::header, "Game title... GAME");
      console.say(LineKind::opening, "Dumping ROM to GAME.gb... ");
      console.say(LineKind::reader_gone, "The reader is gone (hung up).");
      console.say(LineKind::refusal, "Refused.");
      console.say(LineKind::finding, "Found.");
    });
    err = testing::internal::GetCapturedStderr();
    return out;
  };
  std::string err;
  EXPECT_EQ(show(ErrorLines::to_error_stream, err),
            "Game title... GAME\n\nDumping ROM to GAME.gb... \n\nFound.");
  EXPECT_EQ(err, "The reader is gone (hung up).\nRefused.\n");
  EXPECT_EQ(show(ErrorLines::with_output, err),
            "Game title... GAME\n\nDumping ROM to GAME.gb... \nThe reader is gone (hung "
            "up).\n\nRefused.\nFound.");
  EXPECT_EQ(err, "");
}
