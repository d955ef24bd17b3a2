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

// The index is what the file holds; a COM name or a word gets a line that
// says what it gave, and a Notepad "config.ini.txt" is named.
TEST(ReadConfig, SaysWhenTheFileHoldsNoIndex) {
  const struct {
    const char *file;
    const char *contents;
    int port;
    const char *printed;
  } cases[] = {
      {"config.ini", "2\r\n", 2, ""},
      {"config.ini", " 7", 7, ""},
      {"config.ini", "COM3\r\n", 0,
       "config.ini holds \"COM3\", which gives COM1: it takes the port index, the COM number "
       "minus one (2 for COM3).\n"},
      {"config.ini", "x1\x1b[2J", 0,
       "config.ini holds \"x1?[2J\", which gives COM1: it takes the port index, the COM number "
       "minus one (2 for COM3).\n"},
      {"config.ini", "", 0,
       "config.ini holds \"\", which gives COM1: it takes the port index, the COM number minus "
       "one (2 for COM3).\n"},
      {"config.ini.txt", "2", 0,
       "There is no config.ini, but a config.ini.txt: rename it to config.ini. Using COM1.\n"},
  };
  for (const auto &c : cases) {
    ScratchDir scratch;
    write_file(c.file, c.contents);
    cport_nr = 0;
    EXPECT_EQ(output_of(read_config), c.printed) << c.file << " " << c.contents;
    EXPECT_EQ(cport_nr, c.port) << c.contents;
  }
}
