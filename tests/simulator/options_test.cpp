/*
 * Tests how command-line words become one of three results: options for serving a ROM, options for
 * making a demo image, or a request for help. Each test passes its words through parse and looks
 * at the variant that comes back; words that make no sense must raise UsageError instead. Together
 * the tests fix the defaults, the accepted ranges and which options need or exclude one another.
 */
#include "simulator/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

// Puts the program name in front, because parse_command_line expects words laid out like argv. The
// vector is taken by value, so the insertion leaves the caller's list alone. No null pointer ends
// the array; the count alone marks its end.
std::variant<ServeOptions, DemoOptions, HelpRequest> parse(std::vector<const char *> words) {
  words.insert(words.begin(), "reader_sim");
  return parse_command_line(static_cast<int>(words.size()), words.data());
}

TEST(CommandLine, ServeTakesEveryOption) {
  auto parsed = parse({"--rom",
                       "a.gb",
                       "--sav",
                       "a.sav",
                       "--link",
                       "com1",
                       "--log",
                       "sim.log",
                       "--paced",
                       "--title",
                       "CON",
                       "--silent",
                       "--header-delay",
                       "1500",
                       "--header-split",
                       "--stall-after",
                       "4096",
                       "--stall-ms",
                       "300",
                       "--truncate",
                       "100",
                       "--corrupt",
                       "0",
                       "--corrupt-read",
                       "2",
                       "--corrupt-stored",
                       "77",
                       "--request",
                       "NEXT",
                       "--end-split",
                       "--request-delay",
                       "45",
                       "--hang-up-after-bytes",
                       "5000",
                       "--hang-up-after-blocks",
                       "3",
                       "--hang-up-after-header",
                       "--flaky-header",
                       "--flood",
                       "--pad-title",
                       "--type-code",
                       "255",
                       "--rom-code",
                       "9",
                       "--ram-code",
                       "0",
                       "--gap-every",
                       "4096",
                       "--gap-ms",
                       "250",
                       "--next",
                       "b.gb",
                       "--next",
                       "a.gb,later.sav"});
  // Stops the test on the wrong alternative, since std::get would otherwise throw.
  ASSERT_TRUE(std::holds_alternative<ServeOptions>(parsed));
  const ServeOptions &serve = std::get<ServeOptions>(parsed);
  EXPECT_EQ(serve.rom, "a.gb");
  EXPECT_EQ(serve.sav, "a.sav");
  EXPECT_EQ(serve.link, "com1");
  EXPECT_EQ(serve.log, "sim.log");
  EXPECT_EQ(serve.title, "CON");
  const Behaviour &b = serve.behaviour;
  // end_first is expected to be false because it cannot be combined with --end-split, which is
  // given here.
  EXPECT_TRUE(b.paced && b.silent && b.header_split && b.end_split && !b.end_first);
  EXPECT_EQ(b.header_delay.count(), 1500);
  EXPECT_EQ(b.stall_after, 4096u);
  EXPECT_EQ(b.stall.count(), 300);
  EXPECT_EQ(b.truncate, 100u);
  // Offset 0 is a real position. An empty optional does not equal 0u, so this also proves that the
  // value was set.
  EXPECT_EQ(b.corrupt, 0u);
  EXPECT_EQ(b.corrupt_read, 2u);
  EXPECT_EQ(b.corrupt_stored, 77u);
  EXPECT_EQ(b.request, "NEXT");
  EXPECT_EQ(b.request_delay.count(), 45);
  EXPECT_EQ(b.hang_up_after_bytes, 5000u);
  EXPECT_EQ(b.hang_up_after_blocks, 3u);
  EXPECT_TRUE(b.hang_up_after_header && b.flaky_header && b.flood && b.pad_title);
  EXPECT_EQ(b.announced_type, 255);
  // Announced codes may be any byte value, unlike --demo-rom-code, which refuses 9.
  EXPECT_EQ(b.announced_rom_code, 9);
  // As with the corrupt offset, an announced 0 must stay distinct from no announcement.
  EXPECT_EQ(b.announced_ram_code, 0);
  EXPECT_EQ(b.gap_every, 4096u);
  EXPECT_EQ(b.gap.count(), 250);
  // --next may be repeated and keeps its order. A comma splits the ROM from its save file; without
  // one the save stays unset.
  ASSERT_EQ(serve.next.size(), 2u);
  EXPECT_EQ(serve.next[0].rom, "b.gb");
  EXPECT_EQ(serve.next[0].sav, std::nullopt);
  EXPECT_EQ(serve.next[1].rom, "a.gb");
  EXPECT_EQ(serve.next[1].sav, "later.sav");
}

// Two digits make one byte, in either letter case, and a zero byte is kept rather than ending the
// reply: "1B5B324aFF" gives five bytes.
TEST(CommandLine, HeaderReplyTakesAnyBytesInHex) {
  struct Case {
    const char *hex;
    Bytes bytes;
  };
  const Case cases[] = {
      {"00", {0x00}},
      {"0d0A0D0a", {0x0D, 0x0A, 0x0D, 0x0A}},
      {"1B5B324aFF", {0x1B, 0x5B, 0x32, 0x4A, 0xFF}},
  };
  for (const Case &c : cases) {
    auto parsed = parse({"--rom", "a.gb", "--header-reply-hex", c.hex});
    EXPECT_EQ(std::get<ServeOptions>(parsed).behaviour.header_reply, c.bytes) << c.hex;
  }
}

// A preset fills in both values, and an explicit option replaces just its own: ftdi with latency 2
// keeps packet size 62. The order does not matter, as the last row shows, where the packet size
// given before the cdc preset still wins.
TEST(CommandLine, UsbDeliveryFromAPresetOrGivenOutright) {
  struct Case {
    std::vector<const char *> words;
    std::size_t packet_size;
    long latency_ms;
  };
  const Case cases[] = {
      {{"--usb", "ftdi"}, 62, 16},
      {{"--usb", "ch340"}, 32, 1},
      {{"--usb", "cdc"}, 64, 1},
      {{"--usb-packets", "8", "--usb-latency", "40"}, 8, 40},
      {{"--usb", "ftdi", "--usb-latency", "2"}, 62, 2},
      {{"--usb-packets", "1", "--usb", "cdc"}, 1, 1},
  };
  for (const Case &c : cases) {
    std::vector<const char *> words = {"--rom", "a.gb"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    // Copied out because the parsed variant is a temporary that is gone after this statement; a
    // reference into it would dangle.
    const std::optional<UsbDelivery> usb = std::get<ServeOptions>(parse(words)).behaviour.usb;
    // Must stop here when empty, as the lines below dereference the optional.
    ASSERT_TRUE(usb) << c.words[1];
    EXPECT_EQ(usb->packet_size, c.packet_size) << c.words[1];
    EXPECT_EQ(usb->latency.count(), c.latency_ms) << c.words[1];
  }
}

// The second command line also holds a stray "x", which would have to be an error if help did not
// take precedence.
TEST(CommandLine, HelpWinsOverEverythingElse) {
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(parse({"--help"})));
  EXPECT_TRUE(std::holds_alternative<HelpRequest>(parse({"--make-demo", "d.gb", "--help", "x"})));
  EXPECT_NE(help_text().find("--hang-up-after-blocks N"), std::string::npos);
  EXPECT_NE(help_text().find("--corrupt-stored OFFSET"), std::string::npos);
}

TEST(CommandLine, ServeDefaultsToAWellBehavedReader) {
  const ServeOptions serve = std::get<ServeOptions>(parse({"--rom", "a.gb"}));
  // These are optionals, so the test is for presence: a default of 0 or an empty string would fail
  // it too.
  EXPECT_FALSE(serve.sav || serve.link || serve.log || serve.title);
  const Behaviour &b = serve.behaviour;
  EXPECT_FALSE(b.paced || b.silent || b.header_split || b.end_first || b.end_split);
  EXPECT_FALSE(b.stall_after || b.truncate || b.corrupt || b.corrupt_read || b.corrupt_stored ||
               b.usb);
  EXPECT_FALSE(b.pad_title || b.header_reply || b.announced_type || b.announced_rom_code ||
               b.announced_ram_code || b.gap_every);
  EXPECT_FALSE(b.hang_up_after_bytes || b.hang_up_after_blocks || b.hang_up_after_header ||
               b.flaky_header || b.flood);
  EXPECT_EQ(b.request_delay.count(), 0);
  EXPECT_EQ(b.header_delay.count(), 0);
  EXPECT_EQ(b.request, "R");
}

TEST(CommandLine, DemoTakesItsSettings) {
  // Numbers are read as decimal, so 27 here is the 0x1B used for the type elsewhere.
  const DemoOptions demo =
      std::get<DemoOptions>(parse({"--make-demo", "d.gb", "--demo-title", "X", "--demo-type", "27",
                                   "--demo-rom-code", "8", "--demo-ram-code", "4"}));
  EXPECT_EQ(demo.out, "d.gb");
  EXPECT_EQ(demo.settings.title, "X");
  EXPECT_EQ(demo.settings.type, 27);
  EXPECT_EQ(demo.settings.rom_code, 8);
  EXPECT_EQ(demo.settings.ram_code, 4);
  // With no --demo-title the title must be the same default that make_demo_image uses.
  EXPECT_EQ(std::get<DemoOptions>(parse({"--make-demo", "d.gb"})).settings.title,
            "RAVELQUIST DEMO");
}

// The rows fall into groups. Some options come only in pairs, such as --stall-after with
// --stall-ms, --gap-every with --gap-ms, and --usb-packets with --usb-latency when no preset is
// named. Numbers must fill the whole word and stay in range, so "12x", "-1", an empty word and 256
// for a byte all fail. A raw header reply excludes the options that shape a normal header, and
// serving options do not mix with demo ones.
TEST(CommandLine, RefusesWhatCannotBeMeant) {
  // Limits are probed one step past the accepted value: a demo title of 16 characters where 15
  // fit, ROM code 9 where 8 is the highest, and counts of 0 where at least 1 is needed.
  const std::vector<std::vector<const char *>> wrong = {
      {},
      {"--sav", "a.sav"},
      {"--rom"},
      {"--rom", "a.gb", "--bogus"},
      {"--rom", "a.gb", "--stall-after", "10"},
      {"--rom", "a.gb", "--stall-ms", "10"},
      {"--rom", "a.gb", "--truncate", "-1"},
      {"--rom", "a.gb", "--corrupt", "12x"},
      {"--rom", "a.gb", "--corrupt-read", "1"},
      {"--rom", "a.gb", "--corrupt", "5", "--corrupt-read", "0"},
      {"--rom", "a.gb", "--header-delay", ""},
      {"--rom", "a.gb", "--request", ""},
      {"--rom", "a.gb", "--request", "SEND"},
      {"--rom", "a.gb", "--end-first", "--end-split"},
      {"--rom", "a.gb", "--usb", "pl2303"},
      {"--rom", "a.gb", "--usb-packets", "62"},
      {"--rom", "a.gb", "--usb-latency", "16"},
      {"--rom", "a.gb", "--usb-packets", "0", "--usb-latency", "16"},
      {"--rom", "a.gb", "--hang-up-after-blocks", "-1"},
      {"--rom", "a.gb", "--gap-every", "512"},
      {"--rom", "a.gb", "--gap-ms", "100"},
      {"--rom", "a.gb", "--gap-every", "0", "--gap-ms", "100"},
      {"--rom", "a.gb", "--rom-code", "256"},
      {"--rom", "a.gb", "--header-reply-hex", ""},
      {"--rom", "a.gb", "--header-reply-hex", "0"},
      {"--rom", "a.gb", "--header-reply-hex", "0g"},
      {"--rom", "a.gb", "--header-reply-hex", "0d0a", "--pad-title"},
      {"--rom", "a.gb", "--header-reply-hex", "0d0a", "--header-split"},
      {"--rom", "a.gb", "--title", "X", "--header-reply-hex", "0d0a"},
      {"--rom", "a.gb", "--header-reply-hex", "0d0a", "--ram-code", "1"},
      {"--rom", "a.gb", "--next", "b.gb"},  // nowhere to come back on
      {"--rom", "a.gb", "--link", "l", "--next", ",b.sav"},
      {"--rom", "a.gb", "--link", "l", "--next", "b.gb,"},
      {"--rom", "a.gb", "--make-demo", "d.gb"},
      {"--make-demo", "d.gb", "--paced"},
      {"--demo-title", "X"},
      {"--make-demo", "d.gb", "--demo-title", "SIXTEEN CHARS!!!"},
      {"--make-demo", "d.gb", "--demo-rom-code", "9"},
      {"--make-demo", "d.gb", "--demo-type", "256"},
  };
  for (const auto &words : wrong) {
    // Joins the words so that a failure names the command line that was wrongly accepted.
    std::string line;
    for (const char *word : words) line += std::string(word) + " ";
    EXPECT_THROW(parse(words), UsageError) << line;
  }
}

}  // namespace
}  // namespace sim
