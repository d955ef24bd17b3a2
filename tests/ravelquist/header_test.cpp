#include "ravelquist/link/header.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_line.h"
#include "scratch.h"

namespace {

// The program sends "HEADER\n" 2000 ms into the query and polls at
// 2000, 2100, ... 2900 ms.
constexpr long long SENT_AT = 2000;

class RequestHeader : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  std::string query() {
    std::string text = "from an earlier cycle";
    EXPECT_EQ(request_header(0, text), JobEnd::done);
    return text;
  }
};

}  // namespace

TEST_F(RequestHeader, SendsTheCommandAfterThePauseAndCollectsTheReply) {
  fake::arrive_at(SENT_AT + 30, "ABCDEFG\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(query(), "ABCDEFG\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(fake::sent_text(), "HEADER\n");
  ASSERT_FALSE(fake::sent_bytes().empty());
  EXPECT_EQ(fake::sent_bytes().front().at_ms, SENT_AT);
}

TEST_F(RequestHeader, JoinsAReplyThatArrivesInSeveralBlocks) {
  fake::arrive_at(SENT_AT + 50, "TETRIS\r");
  fake::arrive_at(SENT_AT + 150, "\n1\r\n");
  fake::arrive_at(SENT_AT + 450, "0\r\n0\r\n");
  EXPECT_EQ(query(), "TETRIS\r\n1\r\n0\r\n0\r\n");
}

TEST_F(RequestHeader, ListensForTenPollsAndLeavesLaterBytesQueued) {
  fake::arrive_at(SENT_AT + 900, "ON TIME\r\n");
  fake::arrive_at(SENT_AT + 901, "LATE\r\n");
  EXPECT_EQ(query(), "ON TIME\r\n");
  EXPECT_EQ(fake::unread_bytes(), 6u);
}

TEST_F(RequestHeader, DropsWhatWasLeftOnTheLineBeforeAsking) {
  fake::arrive_at(1200, "tail of an earlier dump");
  fake::set_reader([](const std::string &sent) {
    if (sent == "HEADER\n") fake::arrive_after(10, "GAME\r\n");
  });
  EXPECT_EQ(query(), "GAME\r\n");
  EXPECT_EQ(fake::sent_text(), "HEADER\n");
}

TEST_F(RequestHeader, KeepsAtMost63CharactersAndStopsABlockAtItsFirstNul) {
  fake::arrive_at(SENT_AT + 10, std::string("AB\0junk", 7));
  fake::arrive_at(SENT_AT + 110, std::string(100, 'x'));
  EXPECT_EQ(query(), "AB" + std::string(61, 'x'));
}

TEST_F(RequestHeader, GivesAnEmptyTextForASilentReader) { EXPECT_EQ(query(), ""); }

TEST(ShowHeader, PrintsTheLabelledLinesOfTheReply) {
  const struct {
    const char *reply;
    const char *printed;
    const char *title;
  } cases[] = {
      {"ABCDEFG\r\n0\r\n0\r\n0\r\n",
       "Game title... ABCDEFG\nMBC type... ROM ONLY\nROM size... 32KByte (no ROM banking)\n"
       "RAM size... None\n",
       "ABCDEFG"},
      {"ZELDA\n3\n5\n2",
       "Game title... ZELDA\nMBC type... MBC1+RAM+BATTERY\nROM size... 1MByte (63 banks)\n"
       "RAM size... 8 KBytes\n",
       "ZELDA"},
      {"\r\n\r\nKIRBY\r\r\n\n6\r\r0\n\n0",
       "Game title... KIRBY\nMBC type... MBC2+BATTERY\nROM size... 32KByte (no ROM banking)\n"
       "RAM size... 512 bytes (nibbles)\n",
       "KIRBY"},
      {"TWO\r\n27\r\n", "Game title... TWO\nMBC type... MBC5+RAM+BATTERY\n", "TWO"},
      {"G\r\nx\r\n?\r\n!\r\n",
       "Game title... G\nMBC type... ROM ONLY\nROM size... 32KByte (no ROM banking)\n"
       "RAM size... None\n",
       "G"},
      {"SIX\r\n31\r\n8\r\n1\r\nfive\r\nsix\r\n",
       "Game title... SIX\nMBC type... Not found\nROM size... Not found\nRAM size... 2 KBytes\n",
       "SIX"},
      {"0123456789012345678901234567890123456789\r\n",
       "Game title... 0123456789012345678901234567890123456789\n",
       "012345678901234567890123456789"},
  };
  for (const auto &c : cases) {
    std::string title = "EARLIER";
    EXPECT_EQ(output_of([&] { show_header(c.reply, title); }), c.printed) << c.reply;
    EXPECT_EQ(title, c.title) << c.reply;
  }
}

TEST(ShowHeader, KeepsTheEarlierTitleWhenTheReplyIsEmpty) {
  std::string title = "EARLIER";
  HeaderCodes codes;
  EXPECT_EQ(output_of([&] { codes = show_header("\r\n", title); }), "");
  EXPECT_EQ(title, "EARLIER");
  EXPECT_FALSE(codes.received);
}

TEST(ShowHeader, HandsBackTheCodesItShowed) {
  std::string title;
  HeaderCodes codes;
  output_of([&] { codes = show_header("T\r\n19\r\n2\r\n", title); });
  EXPECT_TRUE(codes.received);
  EXPECT_EQ(codes.cartridge_type, 19);
  EXPECT_EQ(codes.rom_code, 2);
  EXPECT_FALSE(codes.ram_code.has_value());
}
