#include "ravelquist/images/dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fake_line.h"
#include "ravelquist/known_good/dump_hash.h"
#include "rs232/rs232.h"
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
  std::string dump(const HeaderCodes &codes, const std::vector<KnownGoodList> &lists = {}) {
    return output_of(
        [&] { end = write_to_file("GAME.gb", "READROM\n", ImageKind::rom, codes, lists); });
  }
  JobEnd end = JobEnd::done;
  ScratchDir scratch;
};

const char *const earlier = "an earlier image that must survive";

}  // namespace

TEST_F(WriteToFile, CopiesTheStreamExactlyWithProgressAndNothingElse) {
  const std::string rom = make_test_rom(65536);
  fake::set_reader(streaming(rom));
  EXPECT_EQ(dump(announcing(1)), "#########32K########64K");
  EXPECT_EQ(read_file("GAME.gb"), rom);
  EXPECT_EQ(fake::sent_text(), "READROM\n");
  EXPECT_FALSE(file_exists("GAME.gb.part"));
}

TEST_F(WriteToFile, ReplacesAnEarlierImageWithOneThatCanBeTrusted) {
  const std::string rom = make_test_rom(32768);
  std::string global_fault = rom;
  global_fault[20000] = static_cast<char>(~global_fault[20000]);
  for (const std::string &image : {rom, global_fault, rom + "tail"}) {
    fake::reset();
    write_file("GAME.gb", earlier);
    fake::set_reader(streaming(image));
    dump(announcing(0));
    EXPECT_EQ(read_file("GAME.gb"), image) << image.size();
    EXPECT_FALSE(file_exists("GAME.gb.bad"));
  }
}

TEST_F(WriteToFile, KeepsTheEarlierImageAndPutsAnUntrustedDumpBesideIt) {
  const std::string rom = make_test_rom(65536);
  std::string bad_header = rom;
  bad_header[0x140] = static_cast<char>(~bad_header[0x140]);
  const struct {
    const char *what;
    std::string image;
    HeaderCodes codes;
    const char *finding;
  } cases[] = {
      {"short", rom.substr(0, 20000), announcing(1), "Short dump: expected 65536 bytes"},
      {"header checksum", bad_header, announcing(1), "Header checksum mismatch"},
      {"no header", rom, HeaderCodes{}, "No header came from the reader"},
  };
  for (const auto &c : cases) {
    fake::reset();
    std::filesystem::remove("GAME.gb.bad");
    write_file("GAME.gb", earlier);
    fake::set_reader(streaming(c.image));
    std::string printed = dump(c.codes);
    EXPECT_NE(printed.find(std::string("\n") + c.finding), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nThis dump can not be trusted, so the earlier GAME.gb is left as it "
                           "was; what was received is in GAME.gb.bad."),
              std::string::npos)
        << printed;
    EXPECT_EQ(read_file("GAME.gb"), earlier) << c.what;
    EXPECT_EQ(read_file("GAME.gb.bad"), c.image) << c.what;
    EXPECT_FALSE(file_exists("GAME.gb.part")) << c.what;
  }
}

// The lists' line comes last, after the header's findings, and only for a
// dump those findings let through.
TEST_F(WriteToFile, LooksUpATrustedRomAfterItsFindings) {
  const std::string rom = make_test_rom(32768);
  std::string global_fault = rom;
  global_fault[20000] = static_cast<char>(~global_fault[20000]);
  std::string bad_header = global_fault;
  bad_header[0x140] = static_cast<char>(~bad_header[0x140]);
  const struct {
    std::string image;
    const char *finding;
    bool looked_up;
  } cases[] = {
      {global_fault, "\nWarning: global checksum mismatch", true},
      {global_fault.substr(0, 30000), "\nShort dump: expected 32768 bytes", false},
      {bad_header, "\nHeader checksum mismatch", false},
  };
  for (const auto &c : cases) {
    DumpHash hash;
    hash.add(reinterpret_cast<const unsigned char *>(c.image.data()), c.image.size());
    const DumpDigest digest = hash.finish();
    KnownGoodEntry entry;
    entry.game = "Game (World)";
    entry.size = digest.size;
    entry.crc32 = digest.crc32;
    entry.sha1 = digest.sha1;
    fake::reset();
    fake::set_reader(streaming(c.image));
    const std::string printed = dump(announcing(0), {KnownGoodList{"gb.dat", {entry}}});
    const size_t finding = printed.find(c.finding);
    const size_t line = printed.find("\nVerified: Game (World) (gb.dat).");
    EXPECT_NE(finding, std::string::npos) << printed;
    if (c.looked_up) {
      EXPECT_GT(line, finding) << printed;
      EXPECT_EQ(line, printed.rfind('\n')) << printed;
    } else {
      EXPECT_EQ(line, std::string::npos) << printed;
    }
  }
}

TEST_F(WriteToFile, KeepsTheEarlierImageWhenNothingComes) {
  write_file("GAME.gb", earlier);
  std::string printed = dump(announcing(1));
  EXPECT_EQ(printed.substr(printed.rfind('\n')),
            "\nThis dump can not be trusted, so the earlier GAME.gb is left as it was.");
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  EXPECT_FALSE(file_exists("GAME.gb.bad"));
  EXPECT_FALSE(file_exists("GAME.gb.part"));
}

TEST_F(WriteToFile, WaitsTwoSecondsForTheFirstByte) {
  const std::string rom = make_test_rom(32768);
  fake::set_reader([&](const std::string &sent) {
    if (sent == "READROM\n") fake::arrive_after(2000, rom);  // 1.5 s after the first poll
  });
  EXPECT_EQ(dump(announcing(0)), "#########32K");
  EXPECT_EQ(read_file("GAME.gb"), rom);

  fake::reset();
  fake::set_reader([&](const std::string &sent) {
    if (sent == "READROM\n") fake::arrive_after(2510, rom);
  });
  std::string printed = dump(announcing(0));
  EXPECT_EQ(printed.rfind("\nNothing was received", 0), 0u) << printed;
}

TEST_F(WriteToFile, KeepsTheEarlierImageWhenTheReaderGoesMidway) {
  write_file("GAME.gb", earlier);
  const std::string rom = make_test_rom(65536);
  fake::set_reader(streaming(rom, Stream{4000, 100}));
  fake::unplug_at(1000);
  std::string printed = dump(announcing(1));
  EXPECT_EQ(end, JobEnd::reader_gone);
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  const std::string kept = read_file("GAME.gb.bad");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_EQ(kept, rom.substr(0, kept.size()));
  EXPECT_LT(fake::now_ms(), 1200);  // stopped at the first poll that met the unplugged line
}

TEST_F(WriteToFile, StopsAStreamThatRunsPast8MiB) {
  write_file("GAME.gb", earlier);
  const std::string endless(9 << 20, '\x5A');
  fake::set_reader(streaming(endless, Stream{4000, 90}));
  std::string printed = dump(announcing(8));
  EXPECT_NE(printed.find("\nThe reader sent more than 8 MiB, more than any cartridge holds, so "
                         "the dump was stopped."),
            std::string::npos)
      << printed.substr(printed.find('\n'));
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  const std::string kept = read_file("GAME.gb.bad");
  EXPECT_GT(kept.size(), 8u << 20);
  EXPECT_LT(kept.size(), (8u << 20) + RS232_POLL_LIMIT);
}

TEST_F(WriteToFile, RemovesThePartAndKeepsTheEarlierImageWhenInterrupted) {
  write_file("GAME.gb", earlier);
  fake::set_reader(streaming(make_test_rom(65536), Stream{4000, 100}));
  fake::interrupt_at(1000);
  std::string printed = dump(announcing(1));
  EXPECT_EQ(end, JobEnd::interrupted);
  EXPECT_EQ(printed.substr(printed.find('\n')),
            "\nInterrupted: the dump was stopped and not saved; an earlier GAME.gb is left as it "
            "was.");
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  EXPECT_FALSE(file_exists("GAME.gb.part"));
  EXPECT_FALSE(file_exists("GAME.gb.bad"));
  EXPECT_LE(fake::now_ms(), 1000);
}

TEST_F(WriteToFile, SaysWhereTheImageIsWhenItCannotReplaceTheEarlierOne) {
  std::filesystem::create_directory("GAME.gb");
  write_file("GAME.gb/inside", "keeps the folder from being replaced");
  const std::string rom = make_test_rom(32768);
  fake::set_reader(streaming(rom));
  std::string printed = dump(announcing(0));
  EXPECT_EQ(printed.rfind("#########32K\nCould not replace GAME.gb: ", 0), 0u) << printed;
  EXPECT_EQ(printed.substr(printed.rfind(". ")), ". The new image is kept as GAME.gb.part.");
  EXPECT_EQ(read_file("GAME.gb.part"), rom);

  fake::reset();  // an untrusted dump whose side name is taken
  std::filesystem::remove_all("GAME.gb");
  write_file("GAME.gb", earlier);
  std::filesystem::create_directory("GAME.gb.bad");
  write_file("GAME.gb.bad/inside", "keeps the folder from being replaced");
  fake::set_reader(streaming(rom.substr(0, 20000)));
  printed = dump(announcing(0));
  EXPECT_NE(printed.find("; what was received is in GAME.gb.part, since GAME.gb.bad could not be "
                         "written: "),
            std::string::npos)
      << printed;
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  EXPECT_EQ(read_file("GAME.gb.part"), rom.substr(0, 20000));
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

// What the dump hands back tells the same story as its lines: where the
// image went, whether it is trusted, its hashes and every line printed.
TEST_F(WriteToFile, HandsBackWhatItMadeAndPrinted) {
  const std::string rom = make_test_rom(65536);
  const struct {
    const char *what;
    std::string image;
    const char *earlier;  // nullptr: none
    const char *file;
    bool trusted;
    bool kept_earlier;
  } cases[] = {
      {"clean", rom, nullptr, "GAME.gb", true, false},
      {"same earlier", rom, "", "GAME.gb", true, false},  // "": the same bytes as the image
      {"other earlier", rom, "older", "GAME.gb", true, true},
      {"short beside earlier", rom.substr(0, 20000), "older", "GAME.gb.bad", false, false},
      {"short alone", rom.substr(0, 20000), nullptr, "GAME.gb", false, false},
  };
  for (const auto &c : cases) {
    fake::reset();
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove(entry.path());
    }
    if (c.earlier != nullptr) write_file("GAME.gb", *c.earlier == '\0' ? rom : c.earlier);
    fake::set_reader(streaming(c.image));
    DumpOutcome outcome;
    const std::string printed = output_of([&] {
      write_to_file("GAME.gb", "READROM\n", ImageKind::rom, announcing(1), {}, &outcome);
    });
    EXPECT_EQ(outcome.file, c.file) << c.what;
    EXPECT_EQ(read_file(outcome.file), c.image) << c.what;
    EXPECT_EQ(outcome.trusted, c.trusted) << c.what;
    EXPECT_EQ(outcome.bytes, static_cast<long long>(c.image.size())) << c.what;
    EXPECT_EQ(outcome.expected_bytes, 65536) << c.what;
    std::string lines;
    for (const std::string &line : outcome.findings) lines += "\n" + line;
    const size_t after_marks = std::min(printed.find('\n'), printed.size());
    EXPECT_EQ(printed.substr(after_marks), lines) << c.what;
    ASSERT_TRUE(outcome.digest) << c.what;
    DumpHash hash;
    hash.add(reinterpret_cast<const unsigned char *>(c.image.data()), c.image.size());
    const DumpDigest expected = hash.finish();
    EXPECT_EQ(outcome.digest->sha256, expected.sha256) << c.what;
    EXPECT_EQ(outcome.digest->md5, expected.md5) << c.what;
    EXPECT_EQ(outcome.kept_earlier_as.has_value(), c.kept_earlier) << c.what;
    if (outcome.kept_earlier_as) {
      EXPECT_EQ(read_file(*outcome.kept_earlier_as), "older");
    }
    EXPECT_FALSE(outcome.known_good) << c.what;  // no list: not looked up
  }
}
