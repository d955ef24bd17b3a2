/*
 * Drives a simulated cartridge reader through its serial protocol with a clock that moves only
 * when a test says so, so delays of milliseconds or seconds are checked exactly and without
 * sleeping. A test calls start() first, since it builds the Reader the other helpers use, then
 * feeds host bytes with receive(), drains what is due with take() and moves time with wait(). The
 * reader's two callbacks fill log_ and saves_, which the tests compare along with the bytes.
 * Table-driven tests call start() once per case; it replaces the reader but leaves the log, the
 * saves and the clock as they were.
 */
#include "simulator/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "simulator/demo_cartridge.h"
#include "simulator/pacing.h"

namespace sim {
namespace {

using std::chrono::milliseconds;
using Lines = std::vector<std::string>;

// The defaults give a 32768-byte ROM and 2048 bytes of save RAM. The RAM is filled with the low
// byte of each offset, so a dump that is shifted or cut shows up as a mismatch; a constant fill
// would hide a shift.
Cartridge test_cartridge(int type = 3, int ram_code = 1) {
  Cartridge cartridge;
  cartridge.rom = make_demo_image({"TESTCART", type, 0, ram_code});
  cartridge.header = read_header(cartridge.rom);
  cartridge.ram.resize(save_ram_size(type, ram_code));
  std::iota(cartridge.ram.begin(), cartridge.ram.end(), 0);
  return cartridge;
}

Bytes bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Copies the half-open range [from, to); both ends must lie within the vector, as nothing is
// checked here.
Bytes slice(const Bytes &all, std::size_t from, std::size_t to) {
  return Bytes(all.begin() + from, all.begin() + to);
}

// Holds the reader under test together with what it was given and what it reported back.
class ReaderTest : public ::testing::Test {
 protected:
  void start(Behaviour behaviour = {}, Cartridge cartridge = test_cartridge()) {
    // The copy has to be made before the move below empties the parameter. Tests compare dumps
    // with this copy, which keeps the original RAM even after an upload changes the reader's own.
    cartridge_ = cartridge;
    reader_.emplace(
        std::move(cartridge), behaviour,
        [this](const std::string &event) { log_.push_back(event); },
        [this](const Bytes &ram) {
          saves_.push_back(ram);
          return true;
        });
  }

  void receive(const Bytes &data) { reader_->receive(data.data(), data.size(), now_); }
  void receive(const std::string &text) { receive(bytes(text)); }

  // Everything due now, as a pty with room to spare would take it.
  Bytes take() {
    Bytes out;
    // Asks again after each sent(), because the reader may offer its output in several spans, and
    // stops at the first empty one. The clock stands still here, so output due later stays in the
    // reader. Bytes are copied out before sent() is told of them, as a Span only points at them.
    for (Span due; (due = reader_->pending_output(now_)).size > 0;) {
      out.insert(out.end(), due.data, due.data + due.size);
      reader_->sent(due.size, now_);
    }
    return out;
  }

  // Moves the clock before ticking, so the tick sees the new time. Nothing else in the fixture
  // advances now_.
  void wait(milliseconds span) {
    now_ += span;
    reader_->tick(now_);
  }

  // Answers requests with the given RAM image, 64 bytes each.
  void upload(const Bytes &ram, const Bytes &request = bytes("R")) {
    // The image size must be a multiple of 64, or the last slice would run past its end. The
    // answer to the last block is left for the caller to take, usually END. A failed ASSERT
    // returns from this helper only, and the calling test goes on.
    for (std::size_t at = 0; at < ram.size(); at += 64) {
      ASSERT_EQ(take(), request) << "before block at " << at;
      receive(slice(ram, at, at + 64));
    }
  }

  Cartridge cartridge_;
  std::optional<Reader> reader_;
  // Not emptied by start(), so tests that run several cases clear it themselves.
  Lines log_;
  std::vector<Bytes> saves_;
  // Starts at the clock's epoch and runs on across start() calls within a test, so a later case
  // must measure from its own starting point.
  Clock::time_point now_{};
};

TEST_F(ReaderTest, HeaderRepliesAtOnceWithFourCrLfLines) {
  start();
  receive("HEA");
  // Without a line end the command is incomplete, so nothing may be sent yet. The rest arrives
  // with CR LF here, while most other tests end lines with a bare LF.
  EXPECT_EQ(take(), Bytes());
  receive("DER\r\n");
  EXPECT_EQ(take(), bytes("TESTCART\r\n3\r\n0\r\n1\r\n"));
  EXPECT_EQ(log_, Lines({"HEADER"}));
}

TEST_F(ReaderTest, HeaderDelayHoldsTheWholeReplyBack) {
  Behaviour late;
  late.header_delay = milliseconds(1500);
  start(late);
  receive("HEADER\n");
  wait(milliseconds(1499));
  EXPECT_EQ(take(), Bytes());
  // wake_time() gives a point in time, not a span: after 1499 of 1500 ms it must lie 1 ms ahead.
  EXPECT_EQ(reader_->wake_time(now_), now_ + milliseconds(1));
  wait(milliseconds(1));
  EXPECT_EQ(take(), bytes("TESTCART\r\n3\r\n0\r\n1\r\n"));
}

TEST_F(ReaderTest, HeaderSplitComesInThreePiecesCutBetweenCrAndLf) {
  Behaviour split;
  split.header_split = true;
  start(split);
  receive("HEADER\n");
  Bytes first = take();
  // The pieces are 150 ms apart: the second is due at 150 ms and the third at 300 ms after the
  // command. Checking at 149 ms shows that the second does not come early.
  wait(milliseconds(149));
  EXPECT_EQ(take(), Bytes());
  wait(milliseconds(1));
  Bytes second = take();
  wait(milliseconds(150));
  Bytes third = take();
  EXPECT_EQ(first, bytes("TESTCART\r"));
  // The first cut falls inside a CR LF pair, so a host that treats CR alone as a line end would
  // meet a stray LF at the start of the next piece.
  EXPECT_EQ(second.front(), '\n');
  EXPECT_FALSE(third.empty());
  Bytes whole = first;
  whole.insert(whole.end(), second.begin(), second.end());
  whole.insert(whole.end(), third.begin(), third.end());
  EXPECT_EQ(whole, bytes("TESTCART\r\n3\r\n0\r\n1\r\n"));
}

// What a reader may send for HEADER besides the plain header.
TEST_F(ReaderTest, HeaderReplyFaults) {
  struct Case {
    const char *name;
    Behaviour behaviour;
    std::string reply;
  };
  Behaviour padded, codes, raw, padded_split;
  padded.pad_title = true;
  codes.announced_type = 255;
  codes.announced_rom_code = 9;
  codes.announced_ram_code = 77;
  raw.header_reply = Bytes{0x1B, '[', '2', 'J', 0x00, '\r', '\n'};
  padded_split = padded;
  padded_split.header_split = true;
  // Built by count because a literal converted to a string would end at its first NUL. The eight
  // NULs bring the eight-letter title to 16 bytes. The raw reply in the table passes its length,
  // 7, for the same reason.
  const std::string nuls(8, '\0');
  const Case cases[] = {
      {"title padded with NULs", padded, "TESTCART" + nuls + "\r\n3\r\n0\r\n1\r\n"},
      {"padded and split", padded_split, "TESTCART" + nuls + "\r\n3\r\n0\r\n1\r\n"},
      {"codes announced", codes, "TESTCART\r\n255\r\n9\r\n77\r\n"},
      {"raw bytes", raw, std::string("\x1B[2J\0\r\n", 7)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    start(c.behaviour);
    receive("HEADER\n");
    Bytes got = take();
    // Replies that are not split come whole from the first take(), and these two rounds then add
    // nothing.
    for (int piece = 0; piece < 2; ++piece) {  // a split reply's two later pieces
      wait(milliseconds(150));
      Bytes rest = take();
      got.insert(got.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(got, bytes(c.reply));
    EXPECT_EQ(log_, Lines({"HEADER"}));
    // Only the reply changes: the ROM goes out as it is.
    receive("READROM\n");
    EXPECT_EQ(take(), cartridge_.rom);
  }
}

// A loose cartridge: every second reply has the title's lowest bits flipped.
TEST_F(ReaderTest, FlakyHeaderDiffersEverySecondReply) {
  Behaviour flaky;
  flaky.flaky_header = true;
  start(flaky);
  // The first reply is intact and the second is flipped: T (0x54) becomes U (0x55), E (0x45)
  // becomes D (0x44). Four requests show that the reply alternates rather than changing once.
  for (const char *reply : {"TESTCART", "UDRUB@SU", "TESTCART", "UDRUB@SU"}) {
    receive("HEADER\n");
    EXPECT_EQ(take(), bytes(std::string(reply) + "\r\n3\r\n0\r\n1\r\n"));
  }
}

// A title that fills the header's 16 bytes has nothing to pad.
TEST_F(ReaderTest, PaddingLeavesAFullTitleAsItIs) {
  Behaviour padded;
  padded.pad_title = true;
  Cartridge cartridge = test_cartridge();
  // Only the parsed header is changed, while the ROM image still holds TESTCART, so the expected
  // reply also shows that the title comes from the header.
  cartridge.header.title = "SIXTEEN_CHARS_XX";
  start(padded, cartridge);
  receive("HEADER\n");
  EXPECT_EQ(take(), bytes("SIXTEEN_CHARS_XX\r\n3\r\n0\r\n1\r\n"));
}

// Pieces of a stream that pauses: how many bytes come before each quiet,
// and how long each quiet lasts.
TEST_F(ReaderTest, StreamThatPausesComesInPiecesWithTheirQuiets) {
  struct Piece {
    std::size_t size;
    milliseconds quiet_after;
  };
  struct Case {
    const char *name;
    Behaviour behaviour;
    std::vector<Piece> pieces;
  };
  Behaviour gaps, gaps_and_stall, stall_on_a_gap, uneven;
  gaps.gap_every = 8192;
  gaps.gap = milliseconds(250);
  gaps_and_stall = gaps;
  // The stall falls inside the second stretch: 8192 + 1808 = 10000. The next gap still comes at
  // 16384, which is 6384 bytes later, because gaps are counted from the start of the stream and
  // not from the stall.
  gaps_and_stall.stall_after = 10000;
  gaps_and_stall.stall = milliseconds(2500);
  stall_on_a_gap = gaps;
  // Gap and stall meet at byte 16384, and their quiets add up: 250 + 1000 = 1250 ms.
  stall_on_a_gap.stall_after = 16384;
  stall_on_a_gap.stall = milliseconds(1000);
  // 32768 is not a multiple of 10000, so three full pieces leave 2768 bytes, with no quiet after
  // them.
  uneven.gap_every = 10000;
  uneven.gap = milliseconds(40);
  const milliseconds none(0);
  const Case cases[] = {
      {"even gaps", gaps,
       {{8192, milliseconds(250)}, {8192, milliseconds(250)}, {8192, milliseconds(250)},
        {8192, none}}},
      {"a stall between gaps", gaps_and_stall,
       {{8192, milliseconds(250)}, {1808, milliseconds(2500)}, {6384, milliseconds(250)},
        {8192, milliseconds(250)}, {8192, none}}},
      {"a stall on a gap", stall_on_a_gap,
       {{8192, milliseconds(250)}, {8192, milliseconds(1250)}, {8192, milliseconds(250)},
        {8192, none}}},
      {"a short last piece", uneven,
       {{10000, milliseconds(40)}, {10000, milliseconds(40)}, {10000, milliseconds(40)},
        {2768, none}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    start(c.behaviour);
    receive("READROM\n");
    Bytes got;
    for (const Piece &piece : c.pieces) {
      Bytes part = take();
      EXPECT_EQ(part.size(), piece.size);
      got.insert(got.end(), part.begin(), part.end());
      // Zero marks the last piece. Leaving here also avoids a wait of -1 ms, which would turn the
      // clock back.
      if (piece.quiet_after == none) break;
      wait(piece.quiet_after - milliseconds(1));
      // Nothing may come 1 ms before the quiet ends; the next round's take() then expects the
      // piece exactly on time.
      EXPECT_EQ(take(), Bytes());
      wait(milliseconds(1));
    }
    EXPECT_EQ(got, cartridge_.rom);
    // However many pieces the stream came in, it is logged as one dump with its full size.
    EXPECT_EQ(log_, Lines({"READROM", "sent 32768"}));
  }
}

TEST_F(ReaderTest, StreamsTheRomAndTheRamWhole) {
  start();
  receive("READROM\n");
  EXPECT_EQ(take(), cartridge_.rom);
  receive("READRAM\n");
  EXPECT_EQ(take(), cartridge_.ram);
  EXPECT_EQ(log_, Lines({"READROM", "sent 32768", "READRAM", "sent 2048"}));
}

TEST_F(ReaderTest, StreamFaults) {
  struct Case {
    const char *name;
    Behaviour behaviour;
    std::string command;
    std::size_t sent;
  };
  // An offset of 0 differs from an unset one: stalled_at_once must pause before its first byte,
  // while the cases without stall_after must not pause at all.
  Behaviour truncated, corrupted, stalled, stalled_at_once;
  truncated.truncate = 1000;
  corrupted.corrupt = 0x150;
  stalled.stall_after = 4096;
  stalled.stall = milliseconds(300);
  stalled_at_once.stall_after = 0;
  stalled_at_once.stall = milliseconds(300);
  const Case cases[] = {
      {"truncated rom", truncated, "READROM\n", 1000},
      {"truncated ram", truncated, "READRAM\n", 1000},
      {"corrupted", corrupted, "READROM\n", 32768},
      {"stalled", stalled, "READROM\n", 32768},
      {"stalled at once", stalled_at_once, "READRAM\n", 2048},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    start(c.behaviour);
    // Must follow start(), which replaces cartridge_.
    const Bytes &image = c.command == "READROM\n" ? cartridge_.rom : cartridge_.ram;
    Bytes expected = slice(image, 0, c.sent);
    if (c.behaviour.corrupt) expected[*c.behaviour.corrupt] ^= 0xFF;

    receive(c.command);
    Bytes got = take();
    // Without a stall this equals the full size, so the branch below is skipped. For the stalled
    // ROM dump it is 4096, leaving 28672 bytes to arrive after the 300 ms.
    std::size_t before_stall = std::min(c.behaviour.stall_after.value_or(c.sent), c.sent);
    EXPECT_EQ(got, slice(expected, 0, before_stall));
    if (before_stall < c.sent) {
      wait(c.behaviour.stall - milliseconds(1));
      EXPECT_EQ(take(), Bytes());
      wait(milliseconds(1));
      Bytes rest = take();
      got.insert(got.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(log_.back(), "sent " + std::to_string(c.sent));
    // A truncated dump stays short: the missing bytes do not turn up later.
    wait(std::chrono::seconds(10));
    EXPECT_EQ(take(), Bytes());
  }
}

// A loose contact on one read: only the dump --corrupt-read counts to is
// off, ROM and save RAM dumps counted together.
TEST_F(ReaderTest, CorruptReadSpoilsOneDumpAlone) {
  Behaviour once;
  once.corrupt = 0x10;
  // Counting starts at 1 and covers both commands, so the third dump is the second READRAM. Its
  // byte at 0x10, normally 0x10, goes out as 0xEF. The ROM dump after it is whole again.
  once.corrupt_read = 3;
  start(once);
  Bytes spoilt = cartridge_.ram;
  spoilt[0x10] ^= 0xFF;
  const struct {
    const char *command;
    const Bytes &sent;
  } dumps[] = {
      {"READROM\n", cartridge_.rom},
      {"READRAM\n", cartridge_.ram},
      {"READRAM\n", spoilt},
      {"READROM\n", cartridge_.rom},
  };
  for (const auto &dump : dumps) {
    receive(dump.command);
    EXPECT_EQ(take(), dump.sent) << dump.command;
  }
}

TEST_F(ReaderTest, NoSaveRamMeansNothingToReadOrWrite) {
  start({}, test_cartridge(3, 0));
  receive("READRAM\n");
  EXPECT_EQ(take(), Bytes());
  receive("WRITERAM\n");
  // With no blocks to ask for, the upload ends at once: END comes without a request before it, and
  // the save callback is not called.
  EXPECT_EQ(take(), bytes("END"));
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(log_, Lines({"READRAM", "sent 0", "WRITERAM", "upload 0"}));
}

TEST_F(ReaderTest, Mbc2HasItsBuiltInRam) {
  // The 512 bytes follow from type 6 alone, as the RAM code is 0.
  start({}, test_cartridge(6, 0));
  receive("READRAM\n");
  EXPECT_EQ(take().size(), 512u);
}

TEST_F(ReaderTest, UploadAsksBlockByBlockThenSavesAndKeepsTheNewRam) {
  start();
  Bytes ram(2048);
  // Fills from the back, so the values fall as the offset rises: the last byte is 7 and the first
  // is 6, where the cartridge had 0. The closing READRAM can therefore tell the new RAM from the
  // old.
  std::iota(ram.rbegin(), ram.rend(), 7);
  receive("WRITERAM\n");
  upload(ram);
  EXPECT_EQ(take(), bytes("END"));
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0], ram);
  EXPECT_EQ(log_, Lines({"WRITERAM", "upload 2048"}));

  receive("READRAM\n");
  EXPECT_EQ(take(), ram);
}

// The save file and the RAM that READRAM streams both hold the flipped
// byte; everything else is as sent, and the reader still says END.
TEST_F(ReaderTest, CorruptStoredKeepsOneByteOfTheUploadInverted) {
  Behaviour failing_ram;
  failing_ram.corrupt_stored = 100;
  start(failing_ram);
  Bytes ram(2048, 0x5A);
  receive("WRITERAM\n");
  upload(ram);
  EXPECT_EQ(take(), bytes("END"));
  Bytes stored = ram;
  // 0x5A with all its bits inverted is 0xA5.
  stored[100] = 0xA5;
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0], stored);

  receive("READRAM\n");
  EXPECT_EQ(take(), stored);
}

TEST_F(ReaderTest, UploadAsksOnlyOnceABlockIsCompleteHoweverItArrives) {
  Behaviour wordy;
  wordy.request = "NEXT?";
  start(wordy, test_cartridge(5, 0));
  Bytes ram(512, 0x5A);
  receive("WRITERAM\n");
  for (std::size_t at = 0; at < ram.size(); at += 64) {
    ASSERT_EQ(take(), bytes("NEXT?"));
    // Seven does not divide 64, so each block arrives as nine pieces of 7 bytes and one of 1. The
    // take() before each piece shows that the request is not repeated and that no new one comes
    // early.
    for (std::size_t piece = 0; piece < 64; piece += 7) {
      EXPECT_EQ(take(), Bytes());
      receive(slice(ram, at + piece, std::min<std::size_t>(at + piece + 7, at + 64)));
    }
  }
  EXPECT_EQ(take(), bytes("END"));
  EXPECT_EQ(saves_, std::vector<Bytes>({ram}));
}

TEST_F(ReaderTest, StalledUploadIsAbandonedUnsavedAndCommandsWorkAgain) {
  start();
  receive("WRITERAM\n");
  upload(Bytes(128, 1));
  EXPECT_EQ(take(), bytes("R"));
  receive(Bytes(10, 2));
  // The upload is given up after 2000 ms without further bytes. The count in the log includes the
  // unfinished block: 2 * 64 + 10 = 138.
  wait(milliseconds(1999));
  EXPECT_EQ(log_, Lines({"WRITERAM"}));
  EXPECT_EQ(reader_->wake_time(now_), now_ + milliseconds(1));
  wait(milliseconds(1));
  EXPECT_EQ(log_, Lines({"WRITERAM", "upload abandoned 138"}));
  EXPECT_TRUE(saves_.empty());
  receive("READRAM\n");
  // The two complete blocks did not reach the RAM either; the dump is still the original.
  EXPECT_EQ(take(), cartridge_.ram);
}

TEST_F(ReaderTest, EndFirstRefusesTheUpload) {
  Behaviour refusing;
  refusing.end_first = true;
  start(refusing);
  receive("WRITERAM\n");
  // END takes the place of the first request, so no block is asked for and nothing is saved. The
  // HEADER below shows that the reader is back to taking commands.
  EXPECT_EQ(take(), bytes("END"));
  EXPECT_TRUE(saves_.empty());
  receive("HEADER\n");
  EXPECT_EQ(take(), bytes("TESTCART\r\n3\r\n0\r\n1\r\n"));
}

TEST_F(ReaderTest, EndSplitSendsEnThenDApartAndCountsWhatStillComes) {
  Behaviour split;
  split.end_split = true;
  start(split);
  Bytes ram(2048, 0x33);
  receive("WRITERAM\n");
  upload(ram);
  EXPECT_EQ(take(), bytes("EN"));
  // The D follows 30 ms after the EN.
  wait(milliseconds(29));
  EXPECT_EQ(take(), Bytes());
  wait(milliseconds(1));
  EXPECT_EQ(take(), bytes("D"));
  EXPECT_EQ(saves_, std::vector<Bytes>({ram}));
  EXPECT_EQ(log_, Lines({"WRITERAM", "upload 2048"}));

  // A program that took either half for a request answers it.
  receive(Bytes(64, 0xEE));
  receive(Bytes(10, 0xEE));
  EXPECT_EQ(take(), Bytes());
  // The stray count is a running total, 64 and then 64 + 10 = 74, and the strays are neither
  // answered nor taken for commands.
  EXPECT_EQ(log_, Lines({"WRITERAM", "upload 2048", "after end 64", "after end 74"}));

  // Bytes that closely follow END are counted as strays, so the next command is sent only after a
  // quiet second.
  wait(milliseconds(1000));
  receive("READRAM\n");
  EXPECT_EQ(take(), ram);
}

TEST_F(ReaderTest, RequestDelayHoldsBackEveryRequestAndTheEnd) {
  Behaviour slow;
  slow.request_delay = milliseconds(45);
  start(slow, test_cartridge(6, 0));  // 512 bytes: eight blocks
  Bytes ram(512, 0x42);
  receive("WRITERAM\n");
  // The bound is inclusive: eight rounds expect a request and send a block, and the ninth, at 512,
  // expects END. The delay starts afresh each time, from the moment the block is received.
  for (std::size_t at = 0; at <= ram.size(); at += 64) {
    SCOPED_TRACE(at);
    EXPECT_EQ(reader_->wake_time(now_), now_ + milliseconds(45));
    wait(milliseconds(44));
    EXPECT_EQ(take(), Bytes());
    wait(milliseconds(1));
    EXPECT_EQ(take(), bytes(at < ram.size() ? "R" : "END"));
    if (at < ram.size()) receive(slice(ram, at, at + 64));
  }
  EXPECT_EQ(saves_, std::vector<Bytes>({ram}));
}

// Adds delivery through a USB serial adapter, which hands bytes over in packets instead of as one
// stream.
class UsbReaderTest : public ReaderTest {
 protected:
  // Overwrites any usb setting in the behaviour passed in; its other settings are kept.
  void start_usb(std::size_t packet_size, milliseconds latency, Behaviour behaviour = {}) {
    behaviour.usb = UsbDelivery{packet_size, latency};
    start(behaviour);
  }

  // Takes every packet due now, as a pty with room to spare would, and notes
  // each one's size.
  Bytes take_packets(std::vector<std::size_t> &sizes) {
    Bytes out;
    for (Span due; (due = reader_->pending_output(now_)).size > 0;) {
      out.insert(out.end(), due.data, due.data + due.size);
      sizes.push_back(due.size);
      reader_->sent(due.size, now_);
    }
    return out;
  }
};

TEST_F(UsbReaderTest, FullPacketsGoAtOnceAndTheRestAfterTheLatency) {
  start_usb(62, milliseconds(16));
  const Clock::time_point sent_at = now_;
  std::vector<std::size_t> packets;
  receive("READRAM\n");
  Bytes got = take_packets(packets);
  // Parentheses matter: this is 33 elements of value 62, whereas braces would make a list of two
  // numbers. The packets carry 33 * 62 = 2046 bytes, and the last 2 wait for the latency.
  EXPECT_EQ(packets, std::vector<std::size_t>(2048 / 62, 62));
  EXPECT_EQ(reader_->wake_time(now_), sent_at + milliseconds(16));
  wait(milliseconds(15));
  EXPECT_EQ(take_packets(packets), Bytes());
  wait(milliseconds(1));
  Bytes tail = take_packets(packets);
  EXPECT_EQ(tail.size(), 2048u % 62);
  got.insert(got.end(), tail.begin(), tail.end());
  EXPECT_EQ(got, cartridge_.ram);

  // A lone request byte waits out the whole latency.
  receive("WRITERAM\n");
  EXPECT_EQ(take_packets(packets), Bytes());
  wait(milliseconds(16));
  EXPECT_EQ(take_packets(packets), bytes("R"));
}

TEST_F(UsbReaderTest, PacketThatThePtyTakesInPartIsFinishedFirst) {
  start_usb(32, milliseconds(1));
  receive("READROM\n");
  ASSERT_EQ(reader_->pending_output(now_).size, 32u);
  reader_->sent(20, now_);
  Span rest = reader_->pending_output(now_);
  // The rest of the begun packet comes alone, 32 - 20 = 12 bytes from offset 20 on. It is not
  // topped up with new data, and the next packet is full size again.
  ASSERT_EQ(rest.size, 12u);
  EXPECT_EQ(rest.data[0], cartridge_.rom[20]);
  reader_->sent(12, now_);
  EXPECT_EQ(reader_->pending_output(now_).size, 32u);
}

// At the line rate the adapter neither gets ahead of the line nor holds a
// byte much longer than its latency.
TEST_F(UsbReaderTest, PacedStreamArrivesInPacketsAtTheLineRate) {
  for (UsbDelivery usb : {*usb_preset("ftdi"), *usb_preset("ch340"), *usb_preset("cdc")}) {
    SCOPED_TRACE(usb.packet_size);
    Behaviour paced;
    paced.paced = true;
    start_usb(usb.packet_size, usb.latency, paced);
    // The clock has already run through the presets before this one, so elapsed time is measured
    // from here.
    const Clock::time_point begin = now_;
    std::vector<std::size_t> packets;
    std::size_t total = 0;
    receive("READRAM\n");
    // 600 ms has to be enough for all 2048 bytes at the line rate plus the longest hold; the total
    // is checked after the loop.
    for (int step = 0; step < 600; ++step) {
      total += take_packets(packets).size();
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now_ - begin);
      ASSERT_LE(total, bytes_due(elapsed));
      // Held up to the latency, plus the few ms a paced stream is woken for.
      const auto held = usb.latency + milliseconds(6);
      // In the first steps elapsed is shorter than held, so bytes_due() is given a negative span,
      // and its result there must not exceed what has arrived. The cap of 2048 is the size of the
      // whole dump, after which the line rate no longer counts.
      ASSERT_GE(total, std::min<std::uint64_t>(2048, bytes_due(elapsed - held)));
      wait(milliseconds(1));
    }
    EXPECT_EQ(total, 2048u);
    // Packets may be smaller than the limit, since the latency can run out before one is full.
    for (std::size_t size : packets) EXPECT_LE(size, usb.packet_size);
  }
}

struct HangUp {
  const char *name;
  Behaviour behaviour;
  const char *command;
  std::size_t blocks_before;  // answered by the test
  // Leaves out the requests that upload() takes itself, so the mid-upload case has 0 here. The
  // header case has 19: 10 bytes of title line and three lines of 3.
  std::size_t bytes_before;   // of the answer that comes first
  const char *logged;
};

TEST_F(ReaderTest, HangsUpOnceItsTriggerHasGoneOut) {
  Behaviour header, dump, at_once, blocks, no_block;
  header.hang_up_after_header = true;
  dump.hang_up_after_bytes = 1000;
  at_once.hang_up_after_bytes = 0;
  blocks.hang_up_after_blocks = 2;
  no_block.hang_up_after_blocks = 0;
  Behaviour over_usb = dump;
  over_usb.usb = usb_preset("ftdi");
  const HangUp cases[] = {
      {"after the header", header, "HEADER\n", 0, 19, "HEADER"},
      {"mid-dump", dump, "READROM\n", 0, 1000, "sent 1000"},
      {"at the dump's start", at_once, "READRAM\n", 0, 0, "sent 0"},
      {"mid-upload", blocks, "WRITERAM\n", 2, 0, "upload cut off 128"},
      {"before the first block", no_block, "WRITERAM\n", 0, 0, "upload cut off 0"},
      {"with the adapter's tail", over_usb, "READROM\n", 0, 1000, "sent 1000"},
  };
  for (const HangUp &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    saves_.clear();
    start(c.behaviour);
    // A trigger of 0 bytes or 0 blocks does not fire on its own; it needs the dump or upload to
    // begin.
    EXPECT_FALSE(reader_->ready_to_hang_up());
    receive(c.command);
    // Each block answers a request, so after the second one the missing third request is the sign
    // that the reader has gone.
    if (c.blocks_before > 0) upload(Bytes(64 * c.blocks_before, 9));
    Bytes got = take();
    if (c.behaviour.usb) {
      EXPECT_FALSE(reader_->ready_to_hang_up());  // the tail waits in the adapter
      wait(c.behaviour.usb->latency);
      Bytes tail = take();
      got.insert(got.end(), tail.begin(), tail.end());
    }
    EXPECT_EQ(got.size(), c.bytes_before);
    EXPECT_TRUE(reader_->ready_to_hang_up());
    EXPECT_EQ(log_.back(), c.logged);
    EXPECT_TRUE(saves_.empty());
    // Unplugged, it answers nothing more.
    receive("HEADER\n");
    wait(milliseconds(100));
    EXPECT_EQ(take(), Bytes());
  }
}

TEST_F(ReaderTest, FloodNeverEndsAndDrownsEveryCommand) {
  Behaviour flood;
  flood.flood = true;
  start(flood);
  const Clock::time_point begin = now_;
  std::size_t total = 0;
  for (int second = 1; second <= 5; ++second) {
    if (second == 2) receive("HEADER\nREADROM\n");
    for (int ms = 0; ms < 1000; ++ms) {
      Bytes got = take();
      // Within one take() all bytes must be equal. The conditional keeps got[0] from being read
      // when nothing was due.
      ASSERT_EQ(std::count(got.begin(), got.end(), got.empty() ? 0 : got[0]),
                static_cast<std::ptrdiff_t>(got.size()));
      total += got.size();
      wait(milliseconds(1));
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now_ - begin);
    EXPECT_LE(total, bytes_due(elapsed));
    // The last take() was 1 ms before elapsed, so the total may trail the line rate slightly; 64
    // bytes are allowed for that.
    EXPECT_GE(total + 64, bytes_due(elapsed)) << second;
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(ReaderTest, SilentReaderLogsButNeverAnswers) {
  Behaviour silent;
  silent.silent = true;
  start(silent);
  receive("HEADER\nREADROM\nREADRAM\nWRITERAM\nHEADER\n");
  wait(std::chrono::seconds(5));
  EXPECT_EQ(take(), Bytes());
  // The HEADER after WRITERAM is logged as a command, so a silent reader does not start an upload
  // that would swallow it. No "sent" lines appear, as nothing goes out.
  EXPECT_EQ(log_, Lines({"HEADER", "READROM", "READRAM", "WRITERAM", "HEADER"}));
}

TEST_F(ReaderTest, UnknownLinesAreLoggedReadablyAndIgnored) {
  start();
  receive(std::string("header\nREADROM \n\n\r\nHELLO\x01\xFF\n") + std::string(300, 'x'));
  EXPECT_EQ(take(), Bytes());
  // Commands must match exactly, in case and without a trailing space. Empty lines, with or
  // without CR, are not logged. The 300 letters have no line end, yet are logged once 256 have
  // gathered; the other 44 leave no entry.
  EXPECT_EQ(log_, Lines({"unknown header", "unknown READROM ", "unknown HELLO\\x01\\xFF",
                         "unknown " + std::string(256, 'x')}));
}

TEST_F(ReaderTest, CommandsThatArriveDuringAnAnswerWaitTheirTurn) {
  start();
  receive("READROM\nHEADER\n");
  Span due = reader_->pending_output(now_);
  ASSERT_EQ(due.size, cartridge_.rom.size());
  reader_->sent(100, now_);
  // HEADER has arrived but is not logged while the dump is under way: a command is taken up only
  // when the answer before it has gone out.
  EXPECT_EQ(log_, Lines({"READROM"}));
  Bytes expected = slice(cartridge_.rom, 100, cartridge_.rom.size());
  Bytes reply = bytes("TESTCART\r\n3\r\n0\r\n1\r\n");
  expected.insert(expected.end(), reply.begin(), reply.end());
  EXPECT_EQ(take(), expected);
  EXPECT_EQ(log_, Lines({"READROM", "sent 32768", "HEADER"}));
}

}  // namespace
}  // namespace sim
