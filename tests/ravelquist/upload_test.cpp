#include "ravelquist/upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_line.h"
#include "scratch.h"

namespace {

const std::string command = "WRITERAM\n";

// A reader that, once it hears the command, sends each of `blocks` a few
// milliseconds after the program's previous answer is complete.
fake::Reader asking(std::vector<std::string> blocks) {
  return [blocks](const std::string &sent) {
    size_t start = sent.find(command);
    if (start == std::string::npos) return;
    size_t answered = sent.size() - start - command.size();
    if (answered % 64 != 0) return;
    size_t next = answered / 64;
    if (next < blocks.size()) fake::arrive_after(5, blocks[next]);
  };
}

std::vector<std::string> requests(size_t count, const std::string &last = "END") {
  std::vector<std::string> blocks(count, "R");
  if (!last.empty()) blocks.push_back(last);
  return blocks;
}

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t at = 0; at < size; ++at) bytes[at] = static_cast<char>(at * 7 + at / 256);
  return bytes;
}

class ReadFromFile : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  std::string upload() { return output_of([] { read_from_file("GAME.sav", command.c_str()); }); }
  // What reached the reader after the command.
  std::string answers() {
    std::string sent = fake::sent_text();
    return sent.rfind(command, 0) == 0 ? sent.substr(command.size()) : sent;
  }
  ScratchDir scratch;
};

}  // namespace

TEST_F(ReadFromFile, AnswersEveryRequestWith64BytesUntilTheReaderSaysEnd) {
  const std::string save = pattern(8192);
  write_file("GAME.sav", save);
  fake::set_reader(asking(requests(128)));
  EXPECT_EQ(upload(), std::string(128, '#'));
  EXPECT_EQ(fake::sent_text(), command + save);
}

TEST_F(ReadFromFile, SendsOneBytePerMillisecondAndRestsAfterEachBlock) {
  write_file("GAME.sav", pattern(128));
  fake::set_reader(asking(requests(2)));
  upload();
  const std::vector<fake::SentByte> &sent = fake::sent_bytes();
  ASSERT_EQ(sent.size(), command.size() + 128);
  for (size_t at = command.size() + 1; at < sent.size(); ++at) {
    long long gap = sent[at].at_ms - sent[at - 1].at_ms;
    bool block_start = (at - command.size()) % 64 == 0;
    EXPECT_GE(gap, block_start ? 21 : 1) << "byte " << at;
  }
}

TEST_F(ReadFromFile, StopsWithoutAnsweringWhenTheBlockHoldsEnd) {
  write_file("GAME.sav", pattern(8192));
  for (const char *first : {"END", "REND", "R\r\nEND\r\n"}) {
    fake::reset();
    fake::set_reader(asking({first}));
    upload();
    EXPECT_EQ(answers(), "") << first;
  }
}

TEST_F(ReadFromFile, ReadsABlockOnlyUpToItsFirstNul) {
  write_file("GAME.sav", pattern(64));
  fake::set_reader(asking({std::string("R\0END", 5), "END"}));
  EXPECT_EQ(upload(), "#");
  EXPECT_EQ(answers(), pattern(64));
}

TEST_F(ReadFromFile, TakesAnEndSplitAcrossTwoPollsForTwoRequests) {
  write_file("GAME.sav", pattern(128));
  fake::set_reader(asking({"R", "R", "EN", "D"}));
  std::string printed = upload();
  EXPECT_EQ(printed, "####\nThe save file ran out: it holds 128 bytes, the reader took 256; "
                     "the rest was sent as 0xFF.");
  EXPECT_EQ(answers(), pattern(128) + std::string(128, '\xFF'));
}

TEST_F(ReadFromFile, PadsAShortFileAndReportsIt) {
  write_file("GAME.sav", pattern(100));
  fake::set_reader(asking(requests(4)));
  EXPECT_EQ(upload(), "####\nThe save file ran out: it holds 100 bytes, the reader took 256; "
                      "the rest was sent as 0xFF.");
  EXPECT_EQ(answers(), pattern(100) + std::string(156, '\xFF'));

  fake::reset();
  write_file("GAME.sav", "");
  fake::set_reader(asking(requests(1)));
  EXPECT_EQ(upload(), "#\nThe save file ran out: it holds 0 bytes, the reader took 64; "
                      "the rest was sent as 0xFF.");
  EXPECT_EQ(answers(), std::string(64, '\xFF'));
}

TEST_F(ReadFromFile, ReportsWhatASilentOrEarlyStoppingReaderLeftUnsent) {
  write_file("GAME.sav", pattern(8192));
  EXPECT_EQ(upload(), "\nThe save file holds 8192 bytes, but the reader took only 0.");
  EXPECT_EQ(fake::sent_text(), command);

  fake::reset();
  fake::set_reader(asking(requests(3, "")));
  EXPECT_EQ(upload(), "###\nThe save file holds 8192 bytes, but the reader took only 192.");
}

TEST_F(ReadFromFile, NeverTakesLeftoverInputForTheFirstRequest) {
  write_file("GAME.sav", pattern(64));
  fake::arrive_at(0, "7\r\n");  // the tail of a late header reply
  upload();
  EXPECT_EQ(fake::sent_text(), command);
}

TEST_F(ReadFromFile, SendsNothingAtAllWithoutAReadableSaveFile) {
  const struct {
    const char *setup;
    const char *printed;
  } cases[] = {
      {"missing", "\nCan not read GAME.sav: No such file or directory. Nothing was sent; the save "
                  "in the cartridge is untouched."},
      {"folder", "\nCan not read GAME.sav: Is a directory. Nothing was sent; the save in the "
                 "cartridge is untouched."},
  };
  for (const auto &c : cases) {
    fake::reset();
    std::filesystem::remove_all("GAME.sav");
    if (std::string(c.setup) == "folder") std::filesystem::create_directory("GAME.sav");
    fake::set_reader(asking(requests(1)));
    EXPECT_EQ(upload(), c.printed) << c.setup;
    EXPECT_EQ(fake::sent_text(), "") << c.setup;
  }
}
