#include "simulator/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "simulator/demo_cartridge.h"

namespace sim {
namespace {

using std::chrono::milliseconds;
using Lines = std::vector<std::string>;

Cartridge test_cartridge(int type = 3, int ram_code = 1) {
  Cartridge cartridge;
  cartridge.rom = make_demo_image({"TESTCART", type, 0, ram_code});
  cartridge.header = read_header(cartridge.rom);
  cartridge.ram.resize(save_ram_size(type, ram_code));
  std::iota(cartridge.ram.begin(), cartridge.ram.end(), 0);
  return cartridge;
}

Bytes bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes slice(const Bytes &all, std::size_t from, std::size_t to) {
  return Bytes(all.begin() + from, all.begin() + to);
}

class ReaderTest : public ::testing::Test {
 protected:
  void start(Behaviour behaviour = {}, Cartridge cartridge = test_cartridge()) {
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
    for (Span due; (due = reader_->pending_output(now_)).size > 0;) {
      out.insert(out.end(), due.data, due.data + due.size);
      reader_->sent(due.size, now_);
    }
    return out;
  }

  void wait(milliseconds span) {
    now_ += span;
    reader_->tick(now_);
  }

  // Answers requests with the given RAM image, 64 bytes each.
  void upload(const Bytes &ram, const Bytes &request = bytes("R")) {
    for (std::size_t at = 0; at < ram.size(); at += 64) {
      ASSERT_EQ(take(), request) << "before block at " << at;
      receive(slice(ram, at, at + 64));
    }
  }

  Cartridge cartridge_;
  std::optional<Reader> reader_;
  Lines log_;
  std::vector<Bytes> saves_;
  Clock::time_point now_{};
};

TEST_F(ReaderTest, HeaderRepliesAtOnceWithFourCrLfLines) {
  start();
  receive("HEA");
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
  wait(milliseconds(149));
  EXPECT_EQ(take(), Bytes());
  wait(milliseconds(1));
  Bytes second = take();
  wait(milliseconds(150));
  Bytes third = take();
  EXPECT_EQ(first, bytes("TESTCART\r"));
  EXPECT_EQ(second.front(), '\n');
  EXPECT_FALSE(third.empty());
  Bytes whole = first;
  whole.insert(whole.end(), second.begin(), second.end());
  whole.insert(whole.end(), third.begin(), third.end());
  EXPECT_EQ(whole, bytes("TESTCART\r\n3\r\n0\r\n1\r\n"));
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
    const Bytes &image = c.command == "READROM\n" ? cartridge_.rom : cartridge_.ram;
    Bytes expected = slice(image, 0, c.sent);
    if (c.behaviour.corrupt) expected[*c.behaviour.corrupt] ^= 0xFF;

    receive(c.command);
    Bytes got = take();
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
    wait(std::chrono::seconds(10));
    EXPECT_EQ(take(), Bytes());
  }
}

TEST_F(ReaderTest, NoSaveRamMeansNothingToReadOrWrite) {
  start({}, test_cartridge(3, 0));
  receive("READRAM\n");
  EXPECT_EQ(take(), Bytes());
  receive("WRITERAM\n");
  EXPECT_EQ(take(), bytes("END"));
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(log_, Lines({"READRAM", "sent 0", "WRITERAM", "upload 0"}));
}

TEST_F(ReaderTest, Mbc2HasItsBuiltInRam) {
  start({}, test_cartridge(6, 0));
  receive("READRAM\n");
  EXPECT_EQ(take().size(), 512u);
}

TEST_F(ReaderTest, UploadAsksBlockByBlockThenSavesAndKeepsTheNewRam) {
  start();
  Bytes ram(2048);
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

TEST_F(ReaderTest, UploadAsksOnlyOnceABlockIsCompleteHoweverItArrives) {
  Behaviour wordy;
  wordy.request = "NEXT?";
  start(wordy, test_cartridge(5, 0));
  Bytes ram(512, 0x5A);
  receive("WRITERAM\n");
  for (std::size_t at = 0; at < ram.size(); at += 64) {
    ASSERT_EQ(take(), bytes("NEXT?"));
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
  wait(milliseconds(1999));
  EXPECT_EQ(log_, Lines({"WRITERAM"}));
  EXPECT_EQ(reader_->wake_time(now_), now_ + milliseconds(1));
  wait(milliseconds(1));
  EXPECT_EQ(log_, Lines({"WRITERAM", "upload abandoned 138"}));
  EXPECT_TRUE(saves_.empty());
  receive("READRAM\n");
  EXPECT_EQ(take(), cartridge_.ram);
}

TEST_F(ReaderTest, EndFirstRefusesTheUpload) {
  Behaviour refusing;
  refusing.end_first = true;
  start(refusing);
  receive("WRITERAM\n");
  EXPECT_EQ(take(), bytes("END"));
  EXPECT_TRUE(saves_.empty());
  receive("HEADER\n");
  EXPECT_EQ(take(), bytes("TESTCART\r\n3\r\n0\r\n1\r\n"));
}

TEST_F(ReaderTest, EndSplitSendsEnAndDApartAndTakesAnAnswerForEach) {
  Behaviour split;
  split.end_split = true;
  start(split);
  Bytes ram(2048, 0x33);
  receive("WRITERAM\n");
  upload(ram);
  EXPECT_EQ(take(), bytes("EN"));
  EXPECT_EQ(saves_, std::vector<Bytes>({ram}));
  receive(Bytes(64, 0xEE));
  EXPECT_EQ(take(), bytes("D"));
  receive(Bytes(64, 0xEE));
  EXPECT_EQ(take(), Bytes());
  EXPECT_EQ(log_, Lines({"WRITERAM", "upload 2048", "extra 64", "extra 64"}));
  receive("READRAM\n");
  EXPECT_EQ(take(), ram);
}

TEST_F(ReaderTest, SilentReaderLogsButNeverAnswers) {
  Behaviour silent;
  silent.silent = true;
  start(silent);
  receive("HEADER\nREADROM\nREADRAM\nWRITERAM\nHEADER\n");
  wait(std::chrono::seconds(5));
  EXPECT_EQ(take(), Bytes());
  EXPECT_EQ(log_, Lines({"HEADER", "READROM", "READRAM", "WRITERAM", "HEADER"}));
}

TEST_F(ReaderTest, UnknownLinesAreLoggedReadablyAndIgnored) {
  start();
  receive(std::string("header\nREADROM \n\n\r\nHELLO\x01\xFF\n") + std::string(300, 'x'));
  EXPECT_EQ(take(), Bytes());
  EXPECT_EQ(log_, Lines({"unknown header", "unknown READROM ", "unknown HELLO\\x01\\xFF",
                         "unknown " + std::string(256, 'x')}));
}

TEST_F(ReaderTest, CommandsThatArriveDuringAnAnswerWaitTheirTurn) {
  start();
  receive("READROM\nHEADER\n");
  Span due = reader_->pending_output(now_);
  ASSERT_EQ(due.size, cartridge_.rom.size());
  reader_->sent(100, now_);
  EXPECT_EQ(log_, Lines({"READROM"}));
  Bytes expected = slice(cartridge_.rom, 100, cartridge_.rom.size());
  Bytes reply = bytes("TESTCART\r\n3\r\n0\r\n1\r\n");
  expected.insert(expected.end(), reply.begin(), reply.end());
  EXPECT_EQ(take(), expected);
  EXPECT_EQ(log_, Lines({"READROM", "sent 32768", "HEADER"}));
}

}  // namespace
}  // namespace sim
