#include "ravelquist/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

// Well-formed UTF-8 stays as it is; each byte of anything else is a "?".
TEST(ValidUtf8, KeepsWellFormedSequencesAndMarksEveryOtherByte) {
  // The first text holds a zero byte, so its length of 7 is given; without it the string would end
  // after "A".
  const struct {
    const char *name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"ascii and controls", std::string("A\0\x1b[2J~", 7), std::string("A\0\x1b[2J~", 7)},
      {"two to four bytes", "Pok\xC3\xA9mon \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Pok\xC3\xA9mon \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone continuation", "a\x80z", "a?z"},
      {"cut short at the end", "a\xE2\x82", "a??"},
      {"cut short by ASCII", "\xE2\x82z", "??z"},
      {"overlong two bytes", "\xC0\xAF\xC1\xBF", "????"},
      {"overlong three bytes", "\xE0\x80\xAF", "???"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", "????"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"never a lead", "\xF5\x80\xFF", "???"},
      {"a cartridge's bytes", "TETRIS\xFF\xFF", "TETRIS??"},
  };
  for (const auto &c : cases) EXPECT_EQ(valid_utf8(c.text), c.expected) << c.name;
}
