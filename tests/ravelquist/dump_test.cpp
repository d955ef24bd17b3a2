#include "ravelquist/dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fake_line.h"
#include "scratch.h"
#include "test_rom.h"

namespace {

HeaderCodes announcing(int rom_code) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = 1;
  codes.rom_code = rom_code;
  codes.ram_code = 0;
  return codes;
}

struct Stream {
  size_t chunk = 1000;  // bytes sent every `interval_ms`
  long long interval_ms = 20;
  size_t stall_after = std::string::npos;  // then nothing for `stall_ms`
  long long stall_ms = 0;
};

// A reader that answers "READROM\n" with `image`, paced as `stream` says.
fake::Reader streaming(const std::string &image, Stream stream = {}) {
  return [=](const std::string &sent) {
    if (sent.size() < 8 || sent.compare(sent.size() - 8, 8, "READROM\n") != 0) return;
    long long at = 5;
    for (size_t start = 0; start < image.size(); start += stream.chunk) {
      if (start == stream.stall_after) at += stream.stall_ms;
      fake::arrive_after(at, image.substr(start, stream.chunk));
      at += stream.interval_ms;
    }
  };
}

class WriteToFile : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  std::string dump(const HeaderCodes &codes) {
    return output_of([&] { write_to_file("GAME.gb", "READROM\n", ImageKind::rom, codes); });
  }
  ScratchDir scratch;
};

}  // namespace

TEST_F(WriteToFile, CopiesTheStreamExactlyWithProgressAndNothingElse) {
  const std::string rom = make_test_rom(65536);
  fake::set_reader(streaming(rom));
  EXPECT_EQ(dump(announcing(1)), "#########32K########64K");
  EXPECT_EQ(read_file("GAME.gb"), rom);
  EXPECT_EQ(fake::sent_text(), "READROM\n");
  EXPECT_FALSE(file_exists("GAME.gb.part"));
}

TEST_F(WriteToFile, ReplacesAnEarlierImage) {
  write_file("GAME.gb", "an earlier, longer image of the same name");
  const std::string rom = make_test_rom(32768);
  fake::set_reader(streaming(rom));
  dump(announcing(0));
  EXPECT_EQ(read_file("GAME.gb"), rom);
}

TEST_F(WriteToFile, StartsTheImageWithTheFirstByteOfTheAnswer) {
  const std::string rom = make_test_rom(32768);
  fake::arrive_at(0, "GAME\r\n1\r\n");  // a header reply that came too late
  fake::set_reader(streaming(rom));
  EXPECT_EQ(dump(announcing(0)), "#########32K");
  EXPECT_EQ(read_file("GAME.gb"), rom);
}

TEST_F(WriteToFile, LeavesAnEmptyImageAndSaysSoWhenTheReaderIsSilent) {
  std::string printed = dump(announcing(1));
  EXPECT_EQ(printed.rfind("\nNothing was received: the image is empty.", 0), 0u) << printed;
  EXPECT_TRUE(file_exists("GAME.gb"));
  EXPECT_EQ(read_file("GAME.gb"), "");
}

TEST_F(WriteToFile, EndsAtASilenceAndReportsTheShortImage) {
  const std::string rom = make_test_rom(65536);
  fake::set_reader(streaming(rom, Stream{500, 100, 20000, 300}));
  std::string printed = dump(announcing(1));
  EXPECT_EQ(printed.substr(printed.find('\n')), "\nShort dump: expected 65536 bytes, received 20000.");
  EXPECT_EQ(read_file("GAME.gb"), rom.substr(0, 20000));
  EXPECT_EQ(fake::unread_bytes(), 65536u - 20000u);  // left for the next command's clean-up
}

TEST_F(WriteToFile, SendsNothingWhenTheImageCannotBeCreated) {
  std::filesystem::create_directory("GAME.gb.part");
  EXPECT_EQ(dump(announcing(1)),
            "\nCan not create GAME.gb: Is a directory. Nothing was asked of the reader.");
  EXPECT_EQ(fake::sent_text(), "");
}

TEST_F(WriteToFile, KeepsTheEarlierImageWhenTheDiskIsFull) {
  write_file("GAME.gb", "earlier");
  ASSERT_EQ(symlink("/dev/full", "GAME.gb.part"), 0);
  fake::set_reader(streaming(make_test_rom(10000)));
  std::string printed = dump(announcing(0));
  EXPECT_EQ(printed, "###\nCould not write GAME.gb: No space left on device. The dump of 10000 "
                     "bytes was not saved, and an earlier file of that name is left as it was.");
  EXPECT_EQ(read_file("GAME.gb"), "earlier");
  EXPECT_FALSE(file_exists("GAME.gb.part"));
  EXPECT_EQ(fake::unread_bytes(), 0u);  // the stream was still read to its end
}
