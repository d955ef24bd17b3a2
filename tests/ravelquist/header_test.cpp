/*
 * Tests the header query in two halves: request_header, which sends the command and collects the
 * raw reply over the fake line, and read_cartridge_header, which turns a reply into shown lines, a
 * title and codes. The RequestHeader tests queue bytes around SENT_AT and run on virtual time,
 * while the ShowHeader tests pass reply texts straight in. A reply may be shown and still not
 * count as a header, so printed lines, title and codes are checked separately.
 */
#include "ravelquist/link/header.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/images/image_check.h"
#include "scratch.h"
#include "test_rom.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them

// The program sends "HEADER\n" 2000 ms into the query and polls at
// 2000, 2100, ... 2900 ms.
constexpr long long SENT_AT = 2000;

class RequestHeader : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  std::string query() {
    // Starts from a stale text with cut set, so a request that failed to overwrite either of them
    // would show up in the tests.
    reply = CollectedReply{"from an earlier cycle", true};
    ReaderLine line;
    EXPECT_EQ(request_header(line, console, reply), JobEnd::done);
    return reply.text;
  }
  CollectedReply reply;
};

// The reply as a menu cycle takes it: the lines it shows, and the title
// the images are named after, which only printable text replaces.
HeaderCodes show_header(const CollectedReply &reply, std::string &title) {
  const CartridgeHeader header = read_cartridge_header(reply);
  for (const std::string &shown : header.shown) console.say(LineKind::header, shown);
  if (header.title) title = *header.title;
  return header.codes;
}

bool reply_has_lines(const std::string &reply) {
  return read_cartridge_header({reply}).answered();
}

}  // namespace

TEST_F(RequestHeader, SendsTheCommandAfterThePauseAndCollectsTheReply) {
  // Arrives at 2030, after the poll at 2000, and is picked up by the one at 2100.
  fake::arrive_at(SENT_AT + 30, "ABCDEFG\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(query(), "ABCDEFG\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(fake::sent_text(), "HEADER\n");
  ASSERT_FALSE(fake::sent_bytes().empty());
  EXPECT_EQ(fake::sent_bytes().front().at_ms, SENT_AT);
}

TEST_F(RequestHeader, JoinsAReplyThatArrivesInSeveralBlocks) {
  // The blocks are met by the polls at 2100, 2200 and 2500. The empty polls between them must not
  // end the reply, and a line end split over two blocks must still join up.
  fake::arrive_at(SENT_AT + 50, "TETRIS\r");
  fake::arrive_at(SENT_AT + 150, "\n1\r\n");
  fake::arrive_at(SENT_AT + 450, "0\r\n0\r\n");
  EXPECT_EQ(query(), "TETRIS\r\n1\r\n0\r\n0\r\n");
}

TEST_F(RequestHeader, ListensForTenPollsAndLeavesLaterBytesQueued) {
  // 2900 is the time of the last poll, so a byte due then is still taken, while one due at 2901
  // stays queued: the 6 bytes of "LATE" and its line end.
  fake::arrive_at(SENT_AT + 900, "ON TIME\r\n");
  fake::arrive_at(SENT_AT + 901, "LATE\r\n");
  EXPECT_EQ(query(), "ON TIME\r\n");
  EXPECT_EQ(fake::unread_bytes(), 6u);
}

TEST_F(RequestHeader, DropsWhatWasLeftOnTheLineBeforeAsking) {
  // Due at 1200, before the command goes out at 2000, so it has to be dropped before sending or it
  // would be taken for the title.
  fake::arrive_at(1200, "tail of an earlier dump");
  fake::set_reader([](const std::string &sent) {
    // Answers once the whole command is out, at 2010, so that this reply cannot be dropped along
    // with the old bytes.
    if (sent == "HEADER\n") fake::arrive_after(10, "GAME\r\n");
  });
  EXPECT_EQ(query(), "GAME\r\n");
  EXPECT_EQ(fake::sent_text(), "HEADER\n");
}

TEST_F(RequestHeader, DropsNulsAndKeepsAtMost63Characters) {
  // The length is given because the NULs would otherwise end the string after "AB". Six characters
  // remain of this block, which leaves room for 63 - 6 = 57 of the 100 that follow.
  fake::arrive_at(SENT_AT + 10, std::string("AB\0\0junk", 8));
  fake::arrive_at(SENT_AT + 110, std::string(100, 'x'));
  EXPECT_EQ(query(), "ABjunk" + std::string(57, 'x'));
  EXPECT_TRUE(reply.cut);
}

// The limit may cut a reply inside a code: "01" read as "0" would be a
// cartridge without save RAM. A reply of exactly 63 characters is whole,
// and NULs after it are padding.
TEST_F(RequestHeader, AReplyCutAtTheLimitIsNoHeader) {
  const struct {
    const char *what;
    std::string reply;
    bool cut;
  } cases[] = {
      {"cut inside the RAM code", std::string(54, 'T') + "\r\n3\r\n0\r\n01\r\n", true},
      {"cut in its last line end", std::string(53, 'T') + "\r\n3\r\n0\r\n1\r\n", true},
      {"63 characters", std::string(52, 'T') + "\r\n3\r\n0\r\n1\r\n" + std::string(3, '\0'),
       false},
  };
  for (const auto &c : cases) {
    // SetUp runs once per test, not once per case, so the clock and the queue are cleared here.
    fake::reset();
    // The last two bytes come one poll later, so the limit and the cut mark have to hold across
    // blocks as well as within one.
    fake::arrive_at(SENT_AT + 10, c.reply.substr(0, c.reply.size() - 2));
    fake::arrive_at(SENT_AT + 110, c.reply.substr(c.reply.size() - 2));
    query();
    EXPECT_EQ(reply.cut, c.cut) << c.what;
    std::string title;
    HeaderCodes codes;
    output_of([&] { codes = show_header(reply, title); });
    EXPECT_EQ(codes.received, !c.cut) << c.what;
    EXPECT_EQ(codes.not_a_header, c.cut) << c.what;
    EXPECT_EQ(codes.ram_code.has_value(), !c.cut) << c.what;
  }
}

// A reader that sends the cartridge's 16 title bytes as they are.
TEST_F(RequestHeader, CodesAfterATitlePaddedWithNulsCount) {
  fake::arrive_at(SENT_AT + 10, std::string("TETRIS\0\0\0\0\0\0\0\0\0\0\r\n", 18));
  // The literal is split after \0 because "\01" would be read as a single octal escape. The 11
  // bytes include the literal's own closing NUL, which is dropped like the others.
  fake::arrive_at(SENT_AT + 110, std::string("0\r\n\0" "1\r\n0\r\n", 11));
  query();
  std::string title;
  HeaderCodes codes;
  EXPECT_EQ(output_of([&] { codes = show_header(reply, title); }),
            "Game title... TETRIS\nMBC type... ROM ONLY\nROM size... 64KByte (4 banks)\n"
            "RAM size... None\n");
  EXPECT_EQ(title, "TETRIS");
  EXPECT_TRUE(codes.received);
  EXPECT_EQ(announced_size(ImageKind::rom, codes), 65536);
}

TEST_F(RequestHeader, GivesAnEmptyTextForASilentReader) { EXPECT_EQ(query(), ""); }

// A run of CRs and LFs in any mix counts as one line end, and leading ones are skipped. Missing
// lines print nothing, lines after the fourth are ignored, and a code without digits is shown as
// 0. The last case prints all 40 characters of the title but hands back the first 30.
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
    EXPECT_EQ(output_of([&] { show_header({c.reply}, title); }), c.printed) << c.reply;
    EXPECT_EQ(title, c.title) << c.reply;
  }
}

TEST(ShowHeader, KeepsTheEarlierTitleWhenTheReplyIsEmpty) {
  std::string title = "EARLIER";
  HeaderCodes codes;
  EXPECT_EQ(output_of([&] { codes = show_header({"\r\n"}, title); }), "");
  EXPECT_EQ(title, "EARLIER");
  EXPECT_FALSE(codes.received);
}

TEST(ShowHeader, HandsBackTheCodesOfAHeader) {
  std::string title;
  HeaderCodes codes;
  // A space before a code and a further line after the RAM code do not stop the reply from being a
  // header.
  output_of([&] { codes = show_header({"T\r\n19\r\n 2\r\n3\r\nmore\r\n"}, title); });
  EXPECT_TRUE(codes.received);
  EXPECT_FALSE(codes.not_a_header);
  EXPECT_EQ(codes.cartridge_type, 19);
  EXPECT_EQ(codes.rom_code, 2);
  EXPECT_EQ(codes.ram_code, 3);
}

// What is not a header is shown as any reply is, but counts as none.
TEST(ShowHeader, ShowsAReplyThatIsNoHeaderButHandsBackNoCodes) {
  const std::string rom_bytes = make_test_rom(63);
  const struct {
    const char *what;
    std::string reply;
    const char *shown;
    const char *title;  // what game_title holds after it
  } cases[] = {
      {"binary junk", std::string("\x01\xfe\x80\r\n\x7f", 6),
       "Game title... ?\xfe\x80\nMBC type... ROM ONLY\n", "EARLIER"},
      {"ROM bytes", rom_bytes, nullptr, "EARLIER"},
      {"a garbled code", "TETRIS\r\n0\r\n1x\r\n0\r\n",
       "Game title... TETRIS\nMBC type... ROM ONLY\nROM size... 64KByte (4 banks)\n"
       "RAM size... None\n",
       "TETRIS"},
      {"a missing code", "TETRIS\r\n0\r\n1\r\n",
       "Game title... TETRIS\nMBC type... ROM ONLY\nROM size... 64KByte (4 banks)\n", "TETRIS"},
      {"a sign", "TETRIS\r\n0\r\n-1\r\n0\r\n", nullptr, "TETRIS"},
      {"control characters in the title", "TE\x1b]0;pwned\x07\bRI\xc2\x9b" "2JS\r\n0\r\n1\r\n0\r\n",
       "Game title... TE?]0;pwned??RI?2JS\nMBC type... ROM ONLY\nROM size... 64KByte (4 banks)\n"
       "RAM size... None\n",
       "EARLIER"},
  };
  for (const auto &c : cases) {
    std::string title = "EARLIER";
    HeaderCodes codes;
    const std::string printed = output_of([&] { codes = show_header({c.reply}, title); });
    // Cases without a fixed text still go through the byte check below, so their output is tested
    // for control characters.
    if (c.shown != nullptr) {
      EXPECT_EQ(printed, c.shown) << c.what;
    }
    for (char byte : printed) {
      // char may be signed, and then 0xFE would be negative and fail the comparison with 0x20.
      const auto code = static_cast<unsigned char>(byte);
      EXPECT_TRUE(byte == '\n' || (code >= 0x20 && code != 0x7F)) << c.what << ": " << printed;
    }
    EXPECT_FALSE(codes.received) << c.what;
    EXPECT_TRUE(codes.not_a_header) << c.what;
    EXPECT_FALSE(codes.rom_code || codes.ram_code || codes.cartridge_type) << c.what;
    EXPECT_EQ(announced_size(ImageKind::rom, codes), std::nullopt) << c.what;
    EXPECT_EQ(title, c.title) << c.what;
  }
}

// Only line ends, or only padding, is no answer at all.
TEST(ShowHeader, TakesAReplyOfOnlyLineEndsForNoAnswer) {
  // No answer is a third state beside header and not a header: both received and not_a_header stay
  // false, and the earlier title is kept.
  for (const std::string &reply : {std::string(""), std::string("\r\n\n\r"), std::string("\0\r\0\n", 4)}) {
    std::string title = "EARLIER";
    HeaderCodes codes;
    EXPECT_EQ(output_of([&] { codes = show_header({reply}, title); }), "");
    EXPECT_FALSE(reply_has_lines(reply));
    EXPECT_FALSE(codes.received);
    EXPECT_FALSE(codes.not_a_header);
    EXPECT_EQ(title, "EARLIER");
  }
  // A title line alone is enough to count as answered, even with no codes after it.
  EXPECT_TRUE(reply_has_lines("\r\nT\r\n"));
}
