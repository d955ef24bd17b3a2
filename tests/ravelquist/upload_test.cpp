/*
 * Drives load_save and write_save against a simulated reader and checks the bytes sent, their
 * timing and the text printed. A typical test writes GAME.sav into a scratch folder, installs a
 * reader function with fake::set_reader and calls upload(), which fills the fixture's `refusal`,
 * `written` and `end`. The reader function is handed what was sent so far and schedules its next
 * piece of input, so requests and answers drive each other. The fake's state outlives a single
 * upload, so a test that uploads again calls fake::reset() first.
 */
#include "ravelquist/link/upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/progress_bar.h"
#include "scratch.h"
#include "this_system.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them

const std::string command = "WRITERAM\n";

// A reader that, once it hears the command, sends each of `blocks`
// `delay_ms` after the program's previous answer is complete.
fake::Reader asking(std::vector<std::string> blocks, long long delay_ms = 5) {
  // Keeps no state between calls: what to send follows from the bytes sent so far, so a fresh copy
  // built on every call behaves the same.
  return [blocks, delay_ms](const std::string &sent) {
    size_t start = sent.find(command);
    if (start == std::string::npos) return;
    size_t answered = sent.size() - start - command.size();
    // With the 9 bytes of the command and 128 more sent, `answered` is 128 and blocks[2] is due.
    // From 129 to 191 an answer is still under way and nothing is scheduled.
    if (answered % 64 != 0) return;
    size_t next = answered / 64;
    // The first request ignores `delay_ms`, so a late reader is late only from its second request
    // on. Past the last block it stays silent.
    if (next < blocks.size()) fake::arrive_after(next == 0 ? 5 : delay_ms, blocks[next]);
  };
}

// An empty `last` gives a reader that falls silent after `count` requests without saying END.
std::vector<std::string> requests(size_t count, const std::string &last = "END") {
  std::vector<std::string> blocks(count, "R");
  if (!last.empty()) blocks.push_back(last);
  return blocks;
}

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  // Steps of 7 take 256 bytes to come round, and at / 256 shifts the next stretch by one: byte 0
  // is 0, byte 1 is 7 and byte 256 is 1. A neighbouring block sent in place of the right one
  // therefore shows up.
  for (size_t at = 0; at < size; ++at) bytes[at] = static_cast<char>(at * 7 + at / 256);
  return bytes;
}

class WriteSave : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  // Loads GAME.sav and, if that works, writes it into a cartridge whose
  // header announces `cartridge_bytes` of save.
  std::string upload(std::optional<long long> cartridge_bytes = std::nullopt) {
    // A refusal returns before write_save, so `written` and `end` keep their earlier values and
    // only `refusal` tells what happened.
    return output_of([&] {
      std::vector<unsigned char> save;
      refusal = load_save("GAME.sav", save);
      if (refusal) return;
      written = write_save(line, console, save, command.c_str(), cartridge_bytes);
      end = written.end;
    });
  }
  // What reached the reader after the command.
  std::string answers() {
    std::string sent = fake::sent_text();
    // If the command is not at the very start, the whole text comes back, so a stray byte before
    // it fails a comparison instead of vanishing.
    return sent.rfind(command, 0) == 0 ? sent.substr(command.size()) : sent;
  }
  std::optional<std::string> refusal;
  Upload written;
  ReaderLine line;
  JobEnd end = JobEnd::done;
  ScratchDir scratch;
};

}  // namespace

TEST_F(WriteSave, AnswersEveryRequestWith64BytesUntilTheReaderSaysEnd) {
  const std::string save = pattern(8192);
  write_file("GAME.sav", save);
  // 8192 bytes make 128 blocks of 64, with one mark printed for each.
  fake::set_reader(asking(requests(128)));
  EXPECT_EQ(upload(), std::string(128, '#'));
  EXPECT_EQ(fake::sent_text(), command + save);
}

// The bar counts the bytes sent against the save's size, not the requests.
TEST_F(WriteSave, BarCountsTheBytesSent) {
  write_file("GAME.sav", pattern(8192));
  fake::set_reader(asking(requests(128)));
  set_progress_style(ProgressStyle::bar, stdout);
  const std::string shown = upload();
  // The style is set outside the fixture, so it is put back here; later tests count on marks.
  set_progress_style(ProgressStyle::marks, nullptr);
  // 64 of 8192 bytes is 0.78 percent, shown as 0%. The 50% below is reached with block 64, at 4096
  // bytes.
  EXPECT_EQ(shown.rfind("\n  64 B / 8 KiB   0%", 0), 0u) << shown;
  EXPECT_NE(shown.find("\r  4 KiB / 8 KiB   50%"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r  8 KiB in 0:"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('#'), std::string::npos) << shown;
}

TEST_F(WriteSave, SendsOneBytePerMillisecondAndRestsAfterEachBlock) {
  write_file("GAME.sav", pattern(128));
  fake::set_reader(asking(requests(2)));
  upload();
  const std::vector<fake::SentByte> &sent = fake::sent_bytes();
  ASSERT_EQ(sent.size(), command.size() + 128);
  for (size_t at = command.size() + 1; at < sent.size(); ++at) {
    long long gap = sent[at].at_ms - sent[at - 1].at_ms;
    bool block_start = (at - command.size()) % 64 == 0;
    // Inside a block the bytes are at least 1 ms apart. Between blocks the 20 ms rest comes on
    // top, so byte 64 follows byte 63 by 21 ms or more.
    EXPECT_GE(gap, block_start ? 21 : 1) << "byte " << at;
  }
}

TEST_F(WriteSave, StopsWithoutAnsweringWhenTheBlockHoldsEnd) {
  write_file("GAME.sav", pattern(8192));
  // A request in front of END in the same input earns no answer: "REND" is the end, not a request
  // and then the end.
  for (const char *first : {"END", "REND", "R\r\nEND\r\n"}) {
    fake::reset();
    fake::set_reader(asking({first}));
    upload();
    EXPECT_EQ(answers(), "") << first;
  }
}

// A block is bytes: an "END" behind a NUL is still the end.
TEST_F(WriteSave, FindsTheEndBehindANul) {
  write_file("GAME.sav", pattern(64));
  // The explicit length 4 keeps the NUL; made from a plain C string, this block would be empty.
  fake::set_reader(asking({std::string("R", 1), std::string("\0END", 4)}));
  EXPECT_EQ(upload(), "#");
  EXPECT_EQ(answers(), pattern(64));
  EXPECT_EQ(end, JobEnd::done);
}

// The second part comes in a poll of its own, a few ms after the first.
TEST_F(WriteSave, RecognisesAnEndSplitAcrossTwoPolls) {
  write_file("GAME.sav", pattern(128));
  for (const auto &split : {std::pair{"EN", "D"}, std::pair{"E", "ND"}, std::pair{"R\r\nE", "ND\r\n"}}) {
    fake::reset();
    fake::set_reader([&](const std::string &sent) {
      asking({"R", "R", split.first})(sent);
      // At 128 bytes both requests are answered. The first part then arrives after 5 ms and the
      // rest after 40 ms, so the upload has to hold on to "EN" instead of answering it with a
      // third block.
      if (sent.size() == command.size() + 128) fake::arrive_after(40, split.second);
    });
    EXPECT_EQ(upload(), "##") << split.first;
    EXPECT_EQ(answers(), pattern(128)) << split.first;
    EXPECT_EQ(end, JobEnd::done);
  }
}

TEST_F(WriteSave, AnswersAHeldStartOfEndThatTurnsOutARequestOnce) {
  write_file("GAME.sav", pattern(64));
  fake::set_reader([](const std::string &sent) {
    asking({"E", "END"})(sent);
    // "E" arrives 5 ms after the command and waits for the poll at 500 ms; "X" follows at 530 ms.
    // Together they can not become END, so one block goes out, and the END scheduled after it
    // stops the upload.
    if (sent == command) fake::arrive_after(530, "X");  // after the first poll
  });
  EXPECT_EQ(upload(), "#");  // "E" and "X" came in two polls, but they are one request
  EXPECT_EQ(answers(), pattern(64));
}

// The reader may have finished: nothing more goes out.
TEST_F(WriteSave, TakesAHeldStartOfEndFollowedBySilenceForTheEnd) {
  write_file("GAME.sav", pattern(128));
  // "EN" is neither completed nor contradicted, so the second block is withheld and the upload is
  // reported as 64 of 128 bytes.
  fake::set_reader(asking({"R", "EN"}));
  EXPECT_EQ(upload(), "#\nThe save file holds 128 bytes, but the reader took only 64.");
  EXPECT_EQ(answers(), pattern(64));
}

TEST_F(WriteSave, WaitsForARequestThatComesLateAfterTheBlock) {
  const std::string save = pattern(512);
  write_file("GAME.sav", save);
  // Both delays lie inside the wait for the next request, the second only just: 495 ms still gets
  // its answer, 530 ms below does not.
  for (long long late_ms : {45, 495}) {
    fake::reset();
    fake::set_reader(asking(requests(8), late_ms));
    EXPECT_EQ(upload(), std::string(8, '#')) << late_ms;
    EXPECT_EQ(answers(), save) << late_ms;
  }
  fake::reset();
  fake::set_reader(asking(requests(8), 530));
  // The first request is prompt whatever the delay, so one block goes out before the silence ends
  // the upload.
  EXPECT_EQ(upload(), "#\nThe save file holds 512 bytes, but the reader took only 64.");
}

// A reader that answers at once sees the same timing as ever: no quick
// polls, first poll 500 ms after the command.
TEST_F(WriteSave, KeepsTheTimingOfAPromptReader) {
  write_file("GAME.sav", pattern(256));
  fake::set_reader(asking(requests(4)));
  upload();
  const std::vector<int> &delays = fake::delays();
  // Delays of 5 ms are the quick polls, absent here. Those of 20 ms are the rests, one after each
  // of the 4 blocks.
  EXPECT_EQ(std::count(delays.begin(), delays.end(), 5), 0);
  EXPECT_EQ(std::count(delays.begin(), delays.end(), 500), 1);
  EXPECT_EQ(std::count(delays.begin(), delays.end(), 20), 4);
}

TEST_F(WriteSave, StopsAtOnceWhenTheReaderIsUnplugged) {
  write_file("GAME.sav", pattern(512));
  fake::set_reader(asking(requests(8)));
  fake::unplug_at(700);  // during the third answer
  std::string printed = upload();
  EXPECT_EQ(end, JobEnd::reader_gone);
  for (const fake::SentByte &byte : fake::sent_bytes()) EXPECT_LT(byte.at_ms, 700);
  // Two blocks are 128 bytes and three are 192, so a count strictly between them shows that the
  // upload broke off inside the third. That block's mark is printed all the same.
  const size_t answered = answers().size();
  EXPECT_GT(answered, 128u);
  EXPECT_LT(answered, 192u);
  EXPECT_EQ(printed, "###\nThe save file holds 512 bytes, but the reader took only " +
                         std::to_string(answered) +
                         ".\nThe save in the cartridge is now partly written: write it again "
                         "once the reader is back.");
}

TEST_F(WriteSave, FinishesTheByteInHandAndSaysTheSaveIsPartlyWrittenWhenInterrupted) {
  write_file("GAME.sav", pattern(512));
  fake::set_reader(asking(requests(8)));
  fake::interrupt_at(700);  // during the third answer
  std::string printed = upload();
  EXPECT_EQ(end, JobEnd::interrupted);
  const std::vector<fake::SentByte> &sent = fake::sent_bytes();
  ASSERT_FALSE(sent.empty());
  // Bytes go out 1 ms apart, so 699 means that sending went on right up to the interrupt at 700
  // and then stopped.
  EXPECT_EQ(sent.back().at_ms, 699);
  EXPECT_EQ(printed, "###\nInterrupted after " + std::to_string(answers().size()) +
                         " bytes: the save in the cartridge is now partly written. Write it "
                         "again before you play.");
}

TEST_F(WriteSave, PadsAShortFileAndReportsIt) {
  write_file("GAME.sav", pattern(100));
  fake::set_reader(asking(requests(4)));
  EXPECT_EQ(upload(), "####\nThe save file ran out: it holds 100 bytes, the reader took 256; "
                      "the rest was sent as 0xFF.");
  // 256 bytes asked for, less the 100 in the file, leave 156 of padding.
  EXPECT_EQ(answers(), pattern(100) + std::string(156, '\xFF'));
}

TEST_F(WriteSave, ReportsWhatASilentOrEarlyStoppingReaderLeftUnsent) {
  write_file("GAME.sav", pattern(8192));
  // No reader is set yet, so nothing answers the command and no mark is printed.
  EXPECT_EQ(upload(), "\nThe save file holds 8192 bytes, but the reader took only 0.");
  EXPECT_EQ(fake::sent_text(), command);

  fake::reset();
  fake::set_reader(asking(requests(3, "")));
  EXPECT_EQ(upload(), "###\nThe save file holds 8192 bytes, but the reader took only 192.");
}

// Measured against the save the header announces: what the cartridge should
// hold now, and a line when the reader took less than that.
TEST_F(WriteSave, TellsAndKeepsWhatTheCartridgeShouldHold) {
  const auto short_line = [](int written, int of) {
    return "\nOnly " + std::to_string(written) + " of the cartridge's " + std::to_string(of) +
           " bytes of save were written: the reader asked for no more. Write the save again "
           "before you play.";
  };
  // `should_hold` follows the announced size, not the bytes taken. With 100 bytes in the file, 512
  // announced and 2 requests, 128 bytes go out, yet 100 from the file and 412 of 0xFF are
  // expected. A larger file is cut to the announced size. With no size announced, the bytes taken
  // count: 3 * 64 = 192.
  const struct {
    const char *what;
    size_t file;
    std::optional<long long> cartridge;
    std::vector<std::string> blocks;
    std::string printed;
    std::string should_hold;
  } cases[] = {
      {"all taken", 512, 512, requests(8), std::string(8, '#'), pattern(512)},
      {"ended at once", 512, 512, {"END"}, short_line(0, 512), pattern(512)},
      {"fell silent", 512, 512, requests(3, ""), "###" + short_line(192, 512), pattern(512)},
      {"padded", 100, 256, requests(4),
       "####\nThe save file ran out: it holds 100 bytes, the reader took 256; the rest was sent "
       "as 0xFF.",
       pattern(100) + std::string(156, '\xFF')},
      {"padded, then short", 100, 512, requests(2),
       "##\nThe save file ran out: it holds 100 bytes, the reader took 128; the rest was sent as "
       "0xFF." + short_line(128, 512),
       pattern(100) + std::string(412, '\xFF')},
      {"file larger than the save", 512, 128, requests(2),
       "##\nThe save file holds 512 bytes, but the reader took only 128.", pattern(128)},
      {"size not known", 512, std::nullopt, requests(3, ""),
       "###\nThe save file holds 512 bytes, but the reader took only 192.", pattern(192)},
  };
  for (const auto &c : cases) {
    fake::reset();
    write_file("GAME.sav", pattern(c.file));
    fake::set_reader(asking(c.blocks));
    EXPECT_EQ(upload(c.cartridge), c.printed) << c.what;
    // The flag has to agree with the text. A capital "Only" at the start of a line occurs in the
    // cartridge's line alone, not in "the reader took only".
    EXPECT_EQ(written.fell_short, c.printed.find("\nOnly ") != std::string::npos) << c.what;
    // Compared as a bool, so a failure does not print the raw bytes of both saves.
    EXPECT_TRUE(std::string(written.should_hold.begin(), written.should_hold.end()) ==
                c.should_hold)
        << c.what;
  }
}

// A reader gone, or Ctrl-C, has its own line: the save is partly written.
TEST_F(WriteSave, SaysNoMoreThanPartlyWrittenWhenTheUploadStops) {
  write_file("GAME.sav", pattern(512));
  fake::set_reader(asking(requests(8)));
  fake::unplug_at(700);
  // With 512 bytes announced and fewer taken, the "Only" line would be due if the reader had
  // simply stopped asking.
  const std::string printed = upload(512);
  EXPECT_EQ(printed.find("\nOnly "), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nThe save in the cartridge is now partly written"), std::string::npos)
      << printed;
  EXPECT_FALSE(written.fell_short);
}

// The command is never sent, so the cartridge's save is still whole.
TEST_F(WriteSave, SendsNothingWhenCtrlCComesWhileTheReaderBabbles) {
  write_file("GAME.sav", pattern(64));
  // Input arrives every 50 ms for 20 seconds, so the line does not fall quiet before the interrupt
  // at 450 ms. The upload has given up by 500 ms instead of sitting out the babble.
  for (long long at = 0; at < 20000; at += 50) fake::arrive_at(at, "babble");
  fake::interrupt_at(450);
  EXPECT_EQ(upload(), "\nInterrupted: nothing was sent; the save in the cartridge is untouched.");
  EXPECT_EQ(end, JobEnd::interrupted);
  EXPECT_EQ(fake::sent_text(), "");
  EXPECT_EQ(fake::now_ms(), 500);
}

TEST_F(WriteSave, NeverTakesLeftoverInputForTheFirstRequest) {
  write_file("GAME.sav", pattern(64));
  fake::arrive_at(0, "7\r\n");  // the tail of a late header reply
  // No reader is set, so the leftover is the only input. Were it taken for a request, 64 bytes
  // would follow the command.
  upload();
  EXPECT_EQ(fake::sent_text(), command);
}

// A FIFO would wait for a writer and /dev/zero never ends: neither is read.
TEST_F(WriteSave, SendsNothingAtAllWithoutAReadableSaveFile) {
  if (!kMakesLinks || !kMakesFifos) GTEST_SKIP() << kNotOnThisSystem;
  const auto refused = [](const std::string &reason) {
    return "Can not read GAME.sav: " + reason +
           ". Nothing was sent; the save in the cartridge is untouched.";
  };
  const struct {
    const char *kind;
    std::function<void()> make;
    std::string line;
  } cases[] = {
      {"missing", [] {}, refused("No such file or directory")},
      {"folder", [] { std::filesystem::create_directory("GAME.sav"); }, refused("it is a folder")},
      {"empty", [] { write_file("GAME.sav", ""); }, refused("the file is empty")},
      {"FIFO", [] { make_fifo("GAME.sav"); }, refused("it is a FIFO")},
      {"link to /dev/zero", [] { make_link("/dev/zero", "GAME.sav"); }, refused("it is a device")},
      {"dangling link", [] { make_link("gone.sav", "GAME.sav"); },
       refused("it is a link that leads nowhere")},
      {"over 8 MiB",
       [] {
         write_file("GAME.sav", "");
         std::filesystem::resize_file("GAME.sav", (8 << 20) + 1);
       },
       refused("it is larger than 8 MiB, more than any cartridge holds")},
  };
  for (const auto &c : cases) {
    fake::reset();
    // The case before may have left a folder, a FIFO or a link. remove_all deletes a link itself,
    // not what it leads to.
    std::filesystem::remove_all("GAME.sav");
    c.make();
    fake::set_reader(asking(requests(1)));
    EXPECT_EQ(upload(), "") << c.kind;  // the caller prints it
    EXPECT_EQ(refusal, c.line) << c.kind;
    EXPECT_EQ(fake::sent_text(), "") << c.kind;
  }
}

// 8 MiB is the largest save RAM there is; a link to a save is followed.
TEST_F(WriteSave, LoadsASaveOfTheLargestSizeAlsoBehindALink) {
  if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
  const std::string save = pattern(8 << 20);
  write_file("kept.sav", save);
  make_link("kept.sav", "GAME.sav");
  // Both names must give the same 8388608 bytes, exactly the limit; one byte more is the refused
  // case above.
  for (const char *name : {"kept.sav", "GAME.sav"}) {
    std::vector<unsigned char> loaded_save;
    EXPECT_EQ(load_save(name, loaded_save), std::nullopt) << name;
    EXPECT_TRUE(std::string(loaded_save.begin(), loaded_save.end()) == save) << name;
  }
}

// No save is larger than 8 MiB: a reader that asks for more is babbling,
// and is not answered past that.
TEST_F(WriteSave, StopsAtEightMibOfRequests) {
  write_file("GAME.sav", pattern(8192));
  fake::set_reader([](const std::string &sent) {
    // The size is compared first because the subtraction is unsigned and would wrap while the
    // command is still going out.
    if (sent.size() >= command.size() && (sent.size() - command.size()) % 64 == 0) {
      fake::arrive_after(5, "R");
    }
  });
  const std::string printed = upload();
  // That is 131072 answers of 64 bytes, far past the 8192 in the file, and then no more, although
  // the reader goes on asking.
  EXPECT_EQ(fake::sent_text().size(), command.size() + 8u * 1024 * 1024);
  const std::string line =
      "\nThe reader asked for more than 8 MiB, more than any save holds, so the upload was "
      "stopped. Check the save in the cartridge before you play.";
  // A long run of marks comes first, so only the tail is compared; this check keeps the
  // subtraction below from wrapping.
  ASSERT_GE(printed.size(), line.size());
  EXPECT_EQ(printed.substr(printed.size() - line.size()), line);
  EXPECT_EQ(end, JobEnd::done);
}
