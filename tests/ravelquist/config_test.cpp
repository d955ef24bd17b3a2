#include <gtest/gtest.h>

#include <climits>

#include "ravelquist/config.h"
#include "ravelquist/decimal.h"
#include "ravelquist/settings.h"
#include "scratch.h"

TEST(ReadDecimal, ReadsAsTheStandardConversionDoes) {
  const struct {
    const char *text;
    int value;
  } cases[] = {
      {"0", 0},           {"27", 27},        {"  \t12x", 12},      {"+5", 5},
      {"-1", -1},         {"", 0},           {"MBC", 0},           {"- 3", 0},
      {"\r\n7", 7},       {"007", 7},        {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(read_decimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadConfig, TakesThePortIndexFromTheFirstTwoBytes) {
  const struct {
    const char *contents;
    int port;
  } cases[] = {
      {"3\n", 3}, {"12", 12}, {"123", 12}, {"16", 16}, {"-1", -1},
      {" 5", 5},  {"x1", 0},  {"", 0},     {"4\r\n9", 4},
  };
  for (const auto &c : cases) {
    ScratchDir scratch;
    write_file("config.ini", c.contents);
    cport_nr = 77;
    read_config();
    EXPECT_EQ(cport_nr, c.port) << '"' << c.contents << '"';
  }
}

TEST(ReadConfig, LeavesThePortAloneWithoutAFile) {
  ScratchDir scratch;
  cport_nr = 0;
  EXPECT_EQ(output_of(read_config), "");
  EXPECT_EQ(cport_nr, 0);
}
