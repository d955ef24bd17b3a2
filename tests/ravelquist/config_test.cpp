#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "ravelquist/cli/config.h"
#include "ravelquist/text/decimal.h"
#include "ravelquist/cli/settings.h"
#include "scratch.h"
#include "this_system.h"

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
      // Notepad's UTF-8 puts a byte order mark first: the two bytes after it count.
      {"\xEF\xBB\xBF" "6", 6}, {"\xEF\xBB\xBF" "123", 12}, {"\xEF\xBB\xBF", 0},
      {"\xEF\xBB" "6", 0},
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
      {"config.ini", "\xEF\xBB\xBF" "6", 6, ""},
      {"config.ini", "\xEF\xBB\xBF" "COM3", 0,
       "config.ini holds \"COM3\", which gives COM1: it takes the port index, the COM number "
       "minus one (2 for COM3).\n"},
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

// Only a regular file is read (a link to one is fine). Anything else at the
// name gets one line naming it, and is not waited on: a FIFO would block the
// start until someone writes into it, and /dev/zero never ends.
TEST(ReadConfig, ReadsOnlyARegularFileAndNamesWhatElseStandsThere) {
  if (!kMakesLinks || !kMakesFifos) GTEST_SKIP() << kNotOnThisSystem;
  const struct {
    const char *kind;
    std::function<void()> make;
    int port;
    const char *printed;
  } cases[] = {
      {"a link to a file",
       [] {
         write_file("index", "4");
         make_link("index", "config.ini");
       },
       4, ""},
      {"a folder", [] { std::filesystem::create_directory("config.ini"); }, 0,
       "Can not read config.ini: it is a folder. Using COM1.\n"},
      {"a FIFO", [] { make_fifo("config.ini"); }, 0,
       "Can not read config.ini: it is a FIFO. Using COM1.\n"},
      {"a link to /dev/zero", [] { make_link("/dev/zero", "config.ini"); }, 0,
       "Can not read config.ini: it is a device. Using COM1.\n"},
      {"a dangling link", [] { make_link("gone", "config.ini"); }, 0,
       "Can not read config.ini: it is a link that leads nowhere. Using COM1.\n"},
  };
  for (const auto &c : cases) {
    ScratchDir scratch;
    c.make();
    cport_nr = 0;
    EXPECT_EQ(output_of(read_config), c.printed) << c.kind;
    EXPECT_EQ(cport_nr, c.port) << c.kind;
  }
}
