#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ravelquist/cli/console.h"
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
  EXPECT_EQ(keys_for("12\n4\n", 2), (std::vector<int>{'1', '4'}));
  EXPECT_EQ(keys_for("y\n", 2), (std::vector<int>{'y', EOF}));
  EXPECT_EQ(keys_for("x", 2), (std::vector<int>{'x', EOF}));
}

TEST(ReadOneLetter, AnswersAnEmptyLineAtOnce) {
  EXPECT_EQ(keys_for("\n3\n", 2), (std::vector<int>{'\n', '3'}));
}

TEST(ReadOneLetter, GivesEndOfInputWhenThereIsNoMore) {
  EXPECT_EQ(keys_for("", 2), (std::vector<int>{EOF, EOF}));
}
