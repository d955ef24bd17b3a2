/*
 * Runs write_to_file on a simulated line and compares the files it leaves, the text it prints and
 * the DumpOutcome it hands back. A case prepares the scratch folder, installs a reader that
 * answers READROM with a paced image, sets faults on the fake clock and starts the dump. The image
 * gathers under a .part name; a trusted one takes the image's own name, while an untrusted one
 * goes to a .bad name when an earlier image is there. Loops over cases reset the fake, whose
 * clock, sent text and faults would otherwise carry over.
 */
#include "ravelquist/images/dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/jobs/dump_image.h"
#include "host/part_file.h"
#include "ravelquist/known_good/dump_hash.h"
#include "rs232/rs232.h"
#include "scratch.h"
#include "test_rom.h"
#include "this_system.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them

// A received header for a cartridge without save RAM. In these tests ROM code n stands for 32768
// << n bytes: 0 is 32768, 1 is 65536, 8 is 8 MiB; 9 is used as a code that gives no size.
HeaderCodes announcing(int rom_code) {
  HeaderCodes codes;
  codes.received = true;
  codes.cartridge_type = 1;
  codes.rom_code = rom_code;
  codes.ram_code = 0;
  return codes;
}

// A reply came but was no header, which the dump reports in other words than HeaderCodes{}, where
// nothing came at all.
HeaderCodes not_a_header() {
  HeaderCodes codes;
  codes.not_a_header = true;
  return codes;
}

struct Stream {
  size_t chunk = 1000;  // bytes sent every `interval_ms`
  long long interval_ms = 20;
  // Compared with the start of a piece, so it must be a multiple of `chunk` to take effect: 20000
  // works with pieces of 500, not with 4096. The default matches no start.
  size_t stall_after = std::string::npos;  // then nothing for `stall_ms`
  long long stall_ms = 0;
};

// A reader that answers "READROM\n" with `image`, paced as `stream` says.
fake::Reader streaming(const std::string &image, Stream stream = {}) {
  // Captured by copy, since the reader is called after streaming() has returned and the caller's
  // temporaries are gone. The pieces are scheduled ahead in one go when the command is complete:
  // at the default pace 65536 bytes make 66 pieces, from 5 ms to 1305 ms after it.
  return [=](const std::string &sent) {
    // `sent` is the text sent so far, so a second command is recognised by its ending. The size is
    // tested first because size() - 8 is unsigned and would wrap on a shorter text.
    if (sent.size() < 8 || sent.compare(sent.size() - 8, 8, "READROM\n") != 0) return;
    long long at = 5;
    for (size_t start = 0; start < image.size(); start += stream.chunk) {
      if (start == stream.stall_after) at += stream.stall_ms;
      fake::arrive_after(at, image.substr(start, stream.chunk));
      at += stream.interval_ms;
    }
  };
}

std::string flipped(std::string image, size_t at) {
  // Inverting the bits makes a byte that surely differs from the old one; at() throws for an
  // offset outside the image.
  image.replace(at, 1, 1, static_cast<char>(~image.at(at)));
  return image;
}

// A reader that answers the first "READROM\n" with images[0], the next with
// images[1], and so on.
fake::Reader streaming_passes(const std::vector<std::string> &images) {
  // The count is shared through a pointer because the reader may be copied as a std::function, and
  // because the lambda, not being mutable, could not change a plain captured number.
  auto dumps = std::make_shared<size_t>(0);
  return [=](const std::string &sent) {
    if (sent.size() < 8 || sent.compare(sent.size() - 8, 8, "READROM\n") != 0) return;
    // The last image is repeated once the list is used up. The count moves after the command test,
    // so text that ends otherwise uses up no image.
    const std::string &image = images.at(std::min((*dumps)++, images.size() - 1));
    streaming(image)(sent);
  };
}

class WriteToFile : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  // Leaves the result in `outcome` and `end` and returns what was printed, so a test can compare
  // both. The lambda is needed because output_of returns the text, not what the dump gives back.
  std::string dump(const HeaderCodes &codes, const std::vector<KnownGoodList> &lists = {}) {
    return output_of([&] {
      outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom, codes, lists);
      end = outcome.end;
    });
  }
  // The line keeps state between dumps, such as rest_to_come and settling, so some loops over
  // cases put a fresh ReaderLine here before the next dump.
  ReaderLine line;
  JobEnd end = JobEnd::done;
  DumpOutcome outcome;
  ScratchDir scratch;
};

const char *const earlier = "an earlier image that must survive";

}  // namespace

TEST_F(WriteToFile, CopiesTheStreamExactlyWithProgressAndNothingElse) {
  const std::string rom = make_test_rom(65536);
  fake::set_reader(streaming(rom));
  // The marks fit one at the start and one for each 4096 bytes reached: nine by 32K, eight more by
  // 64K. No line follows, so a clean dump without lists and without an earlier image prints
  // nothing else.
  EXPECT_EQ(dump(announcing(1)), "#########32K########64K");
  EXPECT_EQ(read_file("GAME.gb"), rom);
  EXPECT_EQ(fake::sent_text(), "READROM\n");
  EXPECT_FALSE(file_exists("GAME.gb.part"));
}

TEST_F(WriteToFile, ReplacesAnEarlierImageWithOneThatCanBeTrusted) {
  const std::string rom = make_test_rom(32768);
  std::string global_fault = rom;
  // Byte 20000 lies outside the header, so the global checksum breaks while the header's own still
  // holds. That is a warning and no reason for distrust, so this image must replace the earlier
  // one as well.
  global_fault[20000] = static_cast<char>(~global_fault[20000]);
  for (const std::string &image : {rom, global_fault}) {
    fake::reset();
    write_file("GAME.gb", earlier);
    fake::set_reader(streaming(image));
    dump(announcing(0));
    EXPECT_EQ(read_file("GAME.gb"), image) << image.size();
    EXPECT_EQ(outcome.place, ImagePlace::own_name);
    EXPECT_FALSE(file_exists("GAME.gb.bad"));
  }
}

TEST_F(WriteToFile, KeepsTheEarlierImageAndPutsAnUntrustedDumpBesideIt) {
  const std::string rom = make_test_rom(65536);
  std::string bad_header = rom;
  // 0x140 lies in the range 0x134 to 0x14C that the header checksum covers, so the stored value no
  // longer fits.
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
      {"not a header", rom, not_a_header(), "What the reader sent for the header in this cycle "
                                            "was not a cartridge header"},
      {"longer", rom + "tail", announcing(1), "Size mismatch: expected 65536 bytes"},
      {"size unknown", rom.substr(0, 300), announcing(9), "The size of this ROM is not known"},
  };
  for (const auto &c : cases) {
    fake::reset();
    // A .bad file from the case before could hide a dump that wrote none.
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
    EXPECT_EQ(outcome.place, ImagePlace::bad) << c.what;
    EXPECT_FALSE(file_exists("GAME.gb.part")) << c.what;
  }
}

// Counted from the command on: errors from before it (the header query, or
// stale input) belong to no image.
TEST_F(WriteToFile, LineErrorsDuringTheDumpMakeItUntrusted) {
  const std::string rom = make_test_rom(65536);
  const struct {
    long long at_ms;
    long count;
    const char *finding;  // nullptr: the dump is clean
  } cases[] = {
      {600, 3, "Bytes were lost on the line (the port reported 3 overrun, framing or parity "
               "errors), so this image can not be trusted."},
      {900, 1, "Bytes were lost on the line (the port reported 1 overrun, framing or parity "
               "error), so this image can not be trusted."},
      {0, 5, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    fake::reset();
    std::filesystem::remove("GAME.gb.bad");
    write_file("GAME.gb", earlier);
    fake::set_reader(streaming(rom));
    // The command goes out at 0 ms and the stream runs to about 1305 ms, so errors at 600 and 900
    // ms fall within it. The five at 0 ms are taken as older than the dump and must change
    // nothing.
    fake::line_errors_at(c.at_ms, c.count);
    const std::string printed = dump(announcing(1));
    const std::string marks = "#########32K########64K";
    if (c.finding == nullptr) {
      // Trusted: it replaces the earlier image, which is kept under a dated name.
      EXPECT_EQ(printed.rfind(marks + "\nThe earlier GAME.gb holds other bytes, so it is kept as "
                                      "GAME.",
                              0),
                0u)
          << printed;
      EXPECT_EQ(read_file("GAME.gb"), rom);
      continue;
    }
    EXPECT_EQ(printed, marks + "\n" + c.finding +
                           "\nThis dump can not be trusted, so the earlier GAME.gb is left as it "
                           "was; what was received is in GAME.gb.bad.");
    EXPECT_EQ(read_file("GAME.gb"), earlier);
    EXPECT_EQ(read_file("GAME.gb.bad"), rom);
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
    // The entry is made from the very bytes the dump will receive, also for the short and the
    // broken image. A missing Verified line then shows that the lookup was not done, not that it
    // found nothing.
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
      // The output has no newline at its end, so the last one in it is the one before the last
      // line.
      EXPECT_EQ(line, printed.rfind('\n')) << printed;
    } else {
      EXPECT_EQ(line, std::string::npos) << printed;
    }
  }
}

TEST_F(WriteToFile, KeepsTheEarlierImageWhenNothingComes) {
  write_file("GAME.gb", earlier);
  // No reader is installed, so nothing answers. With no bytes to keep there is no .bad file
  // either; without an earlier image the same silence leaves an empty GAME.gb, as a later test
  // shows.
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
    // The two arrivals bracket the limit: the first poll comes 500 ms after the command and the
    // wait is 2 s more, so a byte at 2000 ms is taken and one at 2510 ms is too late.
    if (sent == "READROM\n") fake::arrive_after(2510, rom);
  });
  std::string printed = dump(announcing(0));
  EXPECT_EQ(printed.rfind("\nNothing was received", 0), 0u) << printed;
}

TEST_F(WriteToFile, KeepsTheEarlierImageWhenTheReaderGoesMidway) {
  write_file("GAME.gb", earlier);
  const std::string rom = make_test_rom(65536);
  fake::set_reader(streaming(rom, Stream{4000, 100}));
  // The stream would run to 1605 ms in 17 pieces; ten have come by 905 ms. How many of them the
  // polls took is left open, so the test asks for a non-empty beginning of the ROM.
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
  // 9 MiB against an announced 8 MiB: the stream itself would go on, so the stop must come from
  // the dump's own limit.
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
  // The block that crosses the limit is still written, so the file runs past 8 MiB by less than
  // what one poll can take.
  EXPECT_LT(kept.size(), (8u << 20) + RS232_POLL_LIMIT);
}

// The line names an earlier image only when there is one; the line keeps
// how much of the announced image the reader has still to send.
TEST_F(WriteToFile, RemovesThePartAndKeepsTheEarlierImageWhenInterrupted) {
  const struct {
    bool earlier_image;
    const char *said;
  } cases[] = {
      {true, "\nInterrupted: the dump was stopped and not saved; an earlier GAME.gb is left as it "
             "was."},
      {false, "\nInterrupted: the dump was stopped and not saved."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.said);
    fake::reset();
    line = ReaderLine{};
    std::filesystem::remove("GAME.gb");
    if (c.earlier_image) write_file("GAME.gb", earlier);
    fake::set_reader(streaming(make_test_rom(65536), Stream{4000, 100}));
    fake::interrupt_at(1000);
    std::string printed = dump(announcing(1));
    EXPECT_EQ(end, JobEnd::interrupted);
    EXPECT_EQ(printed.substr(printed.find('\n')), c.said);
    EXPECT_EQ(file_exists("GAME.gb"), c.earlier_image);
    if (c.earlier_image) {
      EXPECT_EQ(read_file("GAME.gb"), earlier);
    }
    EXPECT_FALSE(file_exists("GAME.gb.part"));
    EXPECT_FALSE(file_exists("GAME.gb.bad"));
    // The fake clock stands no later than the interrupt: the dump does not wait for the rest of
    // the stream.
    EXPECT_LE(fake::now_ms(), 1000);
    // Received and still to come add up to the announced 65536, so the line tells how much may yet
    // arrive.
    EXPECT_EQ(line.rest_to_come, 65536 - outcome.bytes);
    EXPECT_GT(outcome.bytes, 0);
  }
}

TEST_F(WriteToFile, SaysWhereTheImageIsWhenItCannotReplaceTheEarlierOne) {
  // A folder with something in it can not be replaced by renaming a file onto it. The dump is
  // good, so it must not be thrown away: it stays under its .part name and `place` says so.
  std::filesystem::create_directory("GAME.gb");
  write_file("GAME.gb/inside", "keeps the folder from being replaced");
  const std::string rom = make_test_rom(32768);
  fake::set_reader(streaming(rom));
  std::string printed = dump(announcing(0));
  EXPECT_EQ(printed.rfind("#########32K\nCould not replace GAME.gb: ", 0), 0u) << printed;
  EXPECT_EQ(printed.substr(printed.rfind(". ")), ". The new image is kept as GAME.gb.part.");
  EXPECT_EQ(read_file("GAME.gb.part"), rom);
  EXPECT_EQ(outcome.place, ImagePlace::part);

  fake::reset();  // an untrusted dump whose side name is taken
  std::filesystem::remove_all("GAME.gb");
  write_file("GAME.gb", earlier);
  // Now the second choice fails too: the own name belongs to the earlier image and the .bad name
  // to a folder.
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
  EXPECT_EQ(outcome.place, ImagePlace::part);
}

TEST_F(WriteToFile, StartsTheImageWithTheFirstByteOfTheAnswer) {
  const std::string rom = make_test_rom(32768);
  // These bytes are on the line before the command. Were they not dropped first, they would stand
  // at the start of the image and shift the whole ROM by nine bytes.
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

// A cartridge without save RAM sends nothing for its save: no file passes
// for one, and an earlier one stays as it was.
TEST_F(WriteToFile, WritesNoFileForACartridgeWithoutSaveRam) {
  for (const bool earlier_save : {false, true}) {
    fake::reset();
    std::filesystem::remove("GAME.sav");
    if (earlier_save) write_file("GAME.sav", earlier);
    // Hides the fixture's member, as the dump() helper is fixed to GAME.gb and ROM images.
    DumpOutcome outcome;
    const std::string printed = output_of([&] {
      outcome = write_to_file(line, console, "GAME.sav", "READRAM\n", ImageKind::save_ram,
                              announcing(0), {});
    });
    EXPECT_EQ(printed, "\nNothing was received: the cartridge announces no save RAM.");
    EXPECT_EQ(outcome.file, "");
    EXPECT_EQ(outcome.expected_bytes, 0);
    EXPECT_EQ(file_exists("GAME.sav"), earlier_save);
    if (earlier_save) {
      EXPECT_EQ(read_file("GAME.sav"), earlier);
    }
    EXPECT_FALSE(file_exists("GAME.sav.part"));
    EXPECT_FALSE(file_exists("GAME.sav.bad"));
  }
}

// The size a dump was measured against, also when it came from the ROM's
// own header rather than the reader's code.
TEST_F(WriteToFile, HandsBackTheSizeItMeasuredAgainst) {
  // The ROM names its own size in its header, so with reader code 9 the dump can still measure
  // 65536 bytes and trust the image. Cut to 300 bytes it ends before the size byte at 0x148, and
  // no size is left to measure against.
  const std::string rom = make_test_rom(65536, 1);
  const struct {
    const char *what;
    std::string image;
    int rom_code;
    std::optional<long long> expected;
    bool trusted;
  } cases[] = {
      {"announced", rom, 1, 65536, true},
      {"from the image's own header", rom, 9, 65536, true},
      {"not known", rom.substr(0, 300), 9, std::nullopt, false},
  };
  for (const auto &c : cases) {
    fake::reset();
    std::filesystem::remove("GAME.gb");
    fake::set_reader(streaming(c.image));
    DumpOutcome outcome;
    output_of([&] {
      outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom,
                              announcing(c.rom_code), {});
    });
    EXPECT_EQ(outcome.expected_bytes, c.expected) << c.what;
    EXPECT_EQ(outcome.trusted, c.trusted) << c.what;
  }
}

// Short of its announced size, a stream ends only after a second of
// silence; a complete one, or one without a size, at the first empty poll.
TEST_F(WriteToFile, WaitsASecondForAStreamThatPausesShortOfItsSize) {
  const std::string rom = make_test_rom(65536);
  // An announced 65536 bytes lets gaps of 250 and 900 ms pass, as both are under a second; the 2.5
  // s stall comes after 20000 bytes, that is 40 pieces of 500, and ends the dump there. Without a
  // size nothing tells a pause from the end, so the first gap ends it.
  const struct {
    const char *what;
    Stream stream;
    HeaderCodes codes;
    size_t received;  // 0: ends at the first gap
  } cases[] = {
      {"4 KiB pieces 250 ms apart", Stream{4096, 250}, announcing(1), 65536},
      {"a 900 ms stall", Stream{500, 100, 20000, 900}, announcing(1), 65536},
      {"a 2.5 s stall", Stream{500, 100, 20000, 2500}, announcing(1), 20000},
      {"pieces 250 ms apart, size unknown", Stream{4096, 250}, announcing(9), 0},
  };
  for (const auto &c : cases) {
    fake::reset();
    line = ReaderLine{};
    fake::set_reader(streaming(rom, c.stream));
    const std::string printed = dump(c.codes);
    const std::string image = read_file("GAME.gb");
    const size_t received = c.received != 0 ? c.received : image.size();
    // Where the amount is not fixed, less than half of the ROM will do: it shows that the dump
    // stopped at an early gap and not at the end.
    EXPECT_LT(received, c.received != 0 ? rom.size() + 1 : rom.size() / 2) << c.what;
    EXPECT_EQ(image, rom.substr(0, received)) << c.what;
    // What stays on the line is for the next command to wait out.
    EXPECT_EQ(fake::unread_bytes(), rom.size() - received) << c.what;
    // Set when a stream stopped short of a known size, since the rest may still be on its way; a
    // dump without a size leaves it unset.
    EXPECT_EQ(line.settling, c.received < rom.size() && c.codes.rom_code == 1) << c.what;
    if (c.received < rom.size() && c.codes.rom_code == 1) {
      EXPECT_EQ(printed.substr(printed.find('\n')),
                "\nShort dump: expected 65536 bytes, received 20000.")
          << c.what;
      // The last block came at 3905 ms; the silence after it ran for a second.
      const long long last_block_ms = 5 + 39 * 100;
      EXPECT_GE(fake::now_ms(), last_block_ms + 1000) << c.what;
      EXPECT_LT(fake::now_ms(), last_block_ms + 1300) << c.what;
    }
    std::filesystem::remove("GAME.gb");
  }
}

TEST_F(WriteToFile, SendsNothingWhenTheImageCannotBeCreated) {
  std::filesystem::create_directory("GAME.gb.part");
  write_file("GAME.gb.part/inside", "a folder is never removed");
  EXPECT_EQ(dump(announcing(1)),
            "\nCan not create GAME.gb.part: it is a folder. Nothing was asked of the reader.");
  // The part file is created before the command goes out, so a failure there leaves no stream on
  // the line that nobody reads.
  EXPECT_EQ(fake::sent_text(), "");
  EXPECT_EQ(read_file("GAME.gb.part/inside"), "a folder is never removed");
}

// A file size limit stands in for a full disk: the write fails halfway.
TEST_F(WriteToFile, KeepsTheEarlierImageWhenTheImageCannotBeWritten) {
  if (!kLimitsFileSizes) GTEST_SKIP() << kNotOnThisSystem;
  write_file("GAME.gb", "earlier");
  fake::set_reader(streaming(make_test_rom(10000)));
  std::string printed;
  {
    // The limit lasts for this block, so it is gone before the results are looked at. The write
    // fails once the image passes 4096 of its 10000 bytes.
    const FileSizeLimit small(4096);
    printed = dump(announcing(0));
  }
  EXPECT_EQ(printed, "###\nCould not write GAME.gb: File too large. The dump of 10000 bytes was "
                     "not saved, and an earlier file of that name is left as it was.");
  EXPECT_EQ(read_file("GAME.gb"), "earlier");
  EXPECT_FALSE(file_exists("GAME.gb.part"));
  EXPECT_EQ(fake::unread_bytes(), 0u);  // the stream was still read to its end
}

// What stands at "GAME.gb.part", held by no running program, was not made
// by this dump: a dump cut off by a power cut leaves one, and anyone may
// plant a link there. It is removed, with a line, never written through,
// and the dump goes on.
TEST_F(WriteToFile, NeverWritesThroughWhatStandsAtThePartName) {
  if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir outside;  // another folder, which the dump must leave alone
  // Making a second ScratchDir moves the program into it, so the dump's own folder is made the
  // current one again.
  std::filesystem::current_path(scratch.path());
  const std::string precious = outside.path() + "/precious.gb";
  std::filesystem::create_directory(outside.path() + "/folder");
  const struct {
    const char *kind;
    std::string target;  // of the link; empty for a leftover file
  } cases[] = {
      {"a leftover file", ""},
      {"a link to a file elsewhere", precious},
      {"a link to a folder elsewhere", outside.path() + "/folder"},
      {"a dangling link", outside.path() + "/nothing"},
  };
  const std::string rom = make_test_rom(32768);
  for (const auto &c : cases) {
    fake::reset();
    std::filesystem::remove("GAME.gb");
    write_file(precious, earlier);
    if (c.target.empty()) {
      write_file("GAME.gb.part", "left behind by a dump that was cut off, and longer than it");
    } else {
      make_link(c.target, "GAME.gb.part");
    }
    fake::set_reader(streaming(rom));
    EXPECT_EQ(dump(announcing(0)),
              "#########32K\nRemoved the leftover GAME.gb.part: no running program held it.")
        << c.kind;
    EXPECT_EQ(read_file("GAME.gb"), rom) << c.kind;
    // symlink_status looks at the name itself. Asking the path directly would follow a link and
    // call it a regular file when its target is one.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("GAME.gb")))
        << c.kind;
    EXPECT_FALSE(file_exists("GAME.gb.part")) << c.kind;
    EXPECT_EQ(read_file(precious), earlier) << c.kind;
    EXPECT_TRUE(std::filesystem::is_empty(outside.path() + "/folder")) << c.kind;
    EXPECT_FALSE(file_exists(outside.path() + "/nothing")) << c.kind;
  }
}

// Two runs on one name: the part that another one is still writing is never
// touched, and this dump takes a part of its own.
TEST_F(WriteToFile, LeavesThePartAnotherRunHoldsAlone) {
  // The PartFile object keeps its hold while it lives, here to the end of the test, which is what
  // tells this part from a leftover. The dump takes a numbered part instead, which is gone once
  // the image has its name.
  PartFile other("GAME.gb");
  ASSERT_EQ(other.name(), "GAME.gb.part");
  std::fputs("another run's dump so far", other.stream());
  ASSERT_TRUE(other.flush().ok());
  const std::string rom = make_test_rom(32768);
  fake::set_reader(streaming(rom));
  EXPECT_EQ(dump(announcing(0)), "#########32K");
  EXPECT_EQ(read_file("GAME.gb"), rom);
  EXPECT_EQ(read_file("GAME.gb.part"), "another run's dump so far");
  EXPECT_FALSE(file_exists("GAME.gb.2.part"));
}

// A dated copy (the save kept before a write) never takes the name of
// another file, and is never kept under it unless it can be trusted.
TEST_F(WriteToFile, KeepsADatedCopyUnderANameOfItsOwn) {
  const LocalTime when{2026, 12, 2, 9, 5, 7, 60};
  const std::string dated = "GAME.2026-12-02_09-05-07.gb";
  const std::string second = "GAME.2026-12-02_09-05-07_2.gb";
  const std::string rom = make_test_rom(32768);
  // With a time given, the copy takes the dated name and moves to _2 when a file or a folder
  // stands there. An untrusted one gets .bad after the dated name, though no earlier image is in
  // the way, and an empty one leaves no file.
  const struct {
    const char *what;
    std::function<void()> before;
    std::string image;
    std::string file;  // where the copy is; "" for nowhere
    bool trusted;
    std::set<std::string> files;  // the folder afterwards
  } cases[] = {
      {"alone", [] {}, rom, dated, true, {dated}},
      {"after another copy of that second", [&] { write_file(dated, earlier); }, rom, second,
       true, {dated, second}},
      {"with a folder at its name", [&] { std::filesystem::create_directory(dated); }, rom,
       second, true, {dated, second}},
      {"short", [] {}, rom.substr(0, 20000), dated + ".bad", false, {dated + ".bad"}},
      {"empty", [] {}, "", "", false, {}},
  };
  for (const auto &c : cases) {
    fake::reset();
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
    c.before();
    fake::set_reader(streaming(c.image));
    DumpOutcome outcome;
    output_of([&] {
      outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom,
                              announcing(0), {}, 1, when);
    });
    EXPECT_EQ(outcome.file, c.file) << c.what;
    EXPECT_EQ(outcome.trusted, c.trusted) << c.what;
    EXPECT_FALSE(outcome.file_failed) << c.what;
    if (!c.file.empty()) {
      EXPECT_EQ(read_file(c.file), c.image) << c.what;
    }
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(".")) {
      files.insert(entry.path().filename().string());
    }
    // Comparing the whole folder also shows a .part or a plain GAME.gb that should not be there.
    EXPECT_EQ(files, c.files) << c.what;
    if (std::filesystem::is_regular_file(dated) && c.file != dated) {
      EXPECT_EQ(read_file(dated), earlier) << c.what;
    }
  }
}

// The image and its kept copy take the place of a link at their names;
// the file behind the link stays as it was.
TEST_F(WriteToFile, ReplacesALinkAtTheImageNamesRatherThanWritingThroughIt) {
  if (!kMakesLinks) GTEST_SKIP() << kNotOnThisSystem;
  ScratchDir outside;
  std::filesystem::current_path(scratch.path());
  const std::string precious = outside.path() + "/precious.gb";
  const std::string rom = make_test_rom(32768);
  // The short image needs an earlier GAME.gb to be sent to the .bad name, which is where the
  // second link stands.
  const struct {
    const char *kind;
    const char *link;
    std::string image;
    const char *earlier_image;  // a plain GAME.gb before the dump, or null
  } cases[] = {
      {"the image", "GAME.gb", rom, nullptr},
      {"the kept copy", "GAME.gb.bad", rom.substr(0, 20000), earlier},
  };
  for (const auto &c : cases) {
    fake::reset();
    // This takes away a link itself and not the file it leads to.
    for (const char *name : {"GAME.gb", "GAME.gb.bad"}) std::filesystem::remove(name);
    write_file(precious, "the file behind the link");
    if (c.earlier_image != nullptr) write_file("GAME.gb", c.earlier_image);
    make_link(precious, c.link);
    fake::set_reader(streaming(c.image));
    dump(announcing(0));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(c.link)))
        << c.kind;
    EXPECT_EQ(read_file(c.link), c.image) << c.kind;
    EXPECT_EQ(read_file(precious), "the file behind the link") << c.kind;
  }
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
      outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom,
                              announcing(1), {});
    });
    EXPECT_EQ(outcome.file, c.file) << c.what;
    EXPECT_EQ(read_file(outcome.file), c.image) << c.what;
    EXPECT_EQ(outcome.trusted, c.trusted) << c.what;
    EXPECT_EQ(outcome.bytes, static_cast<long long>(c.image.size())) << c.what;
    EXPECT_EQ(outcome.expected_bytes, 65536) << c.what;
    // The findings, each after a newline, must be exactly what was printed after the progress
    // marks, in the same order.
    std::string lines;
    for (const std::string &line : outcome.findings) lines += "\n" + line;
    // A clean dump prints no line, and find then gives npos, with which substr would throw; the
    // text's size gives an empty rest instead.
    const size_t after_marks = std::min(printed.find('\n'), printed.size());
    EXPECT_EQ(printed.substr(after_marks), lines) << c.what;
    ASSERT_TRUE(outcome.digest) << c.what;
    DumpHash hash;
    hash.add(reinterpret_cast<const unsigned char *>(c.image.data()), c.image.size());
    const DumpDigest expected = hash.finish();
    EXPECT_EQ(outcome.digest->sha256, expected.sha256) << c.what;
    EXPECT_EQ(outcome.digest->md5, expected.md5) << c.what;
    // An earlier file with the same bytes is not kept, as nothing would be lost.
    EXPECT_EQ(outcome.kept_earlier_as.has_value(), c.kept_earlier) << c.what;
    if (outcome.kept_earlier_as) {
      EXPECT_EQ(read_file(*outcome.kept_earlier_as), "older");
    }
    EXPECT_FALSE(outcome.known_good) << c.what;  // no list: not looked up
  }
}

// Every pass reads the whole image; the first one is the image, and it is
// trusted only when the others give the same bytes.
TEST_F(WriteToFile, TrustsAnImageOnlyWhenItsPassesAgree) {
  const std::string rom = make_test_rom(32768);
  const std::string differ =
      "a loose contact or a dirty cartridge. Clean the contacts and dump again.";
  // A byte counts as differing when some later pass differs from the first there: the third pass
  // adds byte 100 to byte 9000, which both have off, so two bytes differ and the lowest is named.
  // A length that differs counts as well: 32768 - 20000 = 12768 for the short pass, 3 for the long
  // one. A single bad first pass is not outvoted by two good ones.
  const struct {
    const char *what;
    std::vector<std::string> passes;
    const char *finding;  // nullptr: they agree
  } cases[] = {
      {"two that agree", {rom, rom}, nullptr},
      {"three that agree", {rom, rom, rom}, nullptr},
      {"one byte off in the second", {rom, flipped(rom, 20000)},
       "The reads differ from byte 20000 on (1 bytes differ): "},
      {"the second short", {rom, rom.substr(0, 20000)},
       "The reads differ from byte 20000 on (12768 bytes differ): "},
      {"the second longer", {rom, rom + "xyz"},
       "The reads differ from byte 32768 on (3 bytes differ): "},
      {"the first one off", {flipped(rom, 300), rom, rom},
       "The reads differ from byte 300 on (1 bytes differ): "},
      {"the second and third off apart",
       {rom, flipped(rom, 9000), flipped(flipped(rom, 9000), 100)},
       "The reads differ from byte 100 on (2 bytes differ): "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    line = ReaderLine{};
    std::filesystem::remove("GAME.gb.bad");
    write_file("GAME.gb", earlier);
    fake::set_reader(streaming_passes(c.passes));
    DumpOutcome outcome;
    const int passes = static_cast<int>(c.passes.size());
    const std::string printed = output_of([&] {
      outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom,
                              announcing(0), {}, passes);
    });
    std::string commands;
    for (int pass = 0; pass < passes; ++pass) commands += "READROM\n";
    EXPECT_EQ(fake::sent_text(), commands);
    EXPECT_EQ(outcome.passes.passes, passes);
    EXPECT_EQ(outcome.passes.first_difference.has_value(), c.finding != nullptr);
    if (c.finding == nullptr) {
      // The earlier image is kept under a dated name, and that line is cut off here because its
      // time can not be foretold.
      EXPECT_EQ(printed.substr(0, printed.find("\nThe earlier")),
                passes == 2 ? "\nPass 1 of 2: #########32K\nPass 2 of 2: #########32K"
                            : "\nPass 1 of 3: #########32K\nPass 2 of 3: #########32K"
                              "\nPass 3 of 3: #########32K");
      EXPECT_TRUE(outcome.trusted);
      EXPECT_EQ(read_file("GAME.gb"), rom);
      continue;
    }
    EXPECT_NE(printed.find("\n" + std::string(c.finding) + differ), std::string::npos)
        << printed;
    EXPECT_FALSE(outcome.trusted);
    EXPECT_EQ(read_file("GAME.gb"), earlier);
    // No pass is picked as the better one: the first is what is kept.
    EXPECT_EQ(read_file("GAME.gb.bad"), c.passes[0]);
  }
}

// A pass that the reader cut off says nothing about the image: the dump
// ends as any dump does when the reader goes.
TEST_F(WriteToFile, DoesNotCompareAPassThatTheReaderCutOff) {
  const std::string rom = make_test_rom(32768);
  write_file("GAME.gb", earlier);
  auto dumps = std::make_shared<int>(0);
  fake::set_reader([=](const std::string &sent) {
    if (sent.size() < 8 || sent.compare(sent.size() - 8, 8, "READROM\n") != 0) return;
    // The count reaches 1 at the second command, so the first pass runs through. The second would
    // need 645 ms for its 33 pieces and is unplugged after 300 ms.
    if ((*dumps)++ == 1) fake::unplug_at(fake::now_ms() + 300);
    streaming(rom)(sent);
  });
  DumpOutcome outcome;
  const std::string printed = output_of([&] {
    outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom, announcing(0),
                            {}, 2);
    end = outcome.end;
  });
  EXPECT_EQ(end, JobEnd::reader_gone);
  EXPECT_EQ(printed.find("The reads differ"), std::string::npos) << printed;
  // The cut pass is not counted, yet the complete first one is not trusted and goes to the .bad
  // name.
  EXPECT_EQ(outcome.passes.passes, 1);
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  EXPECT_EQ(read_file("GAME.gb.bad"), rom);
}

// A logo unlike the one cartridges carry is a bad read unless a list knows
// the image; a ROM the lists do not know is worth a second pass.
TEST_F(WriteToFile, TrustsAStrangeLogoOnlyWhenAListVerifiesIt) {
  // 0x110 lies in the logo and before the range of the header checksum, so that checksum still
  // holds and the logo is what decides.
  const std::string strange = with_logo_bit_flipped(make_test_rom(32768), 0x110);
  const std::string clean = make_test_rom(32768);
  const std::string second_pass =
      "\nDump it with --passes 2 to tell the two apart: two reads that agree rule out a loose "
      "contact.";
  auto entry_for = [](const std::string &image) {
    DumpHash hash;
    hash.add(reinterpret_cast<const unsigned char *>(image.data()), image.size());
    const DumpDigest digest = hash.finish();
    KnownGoodEntry entry;
    entry.game = "Odd (Unl)";
    entry.size = digest.size;
    entry.crc32 = digest.crc32;
    entry.sha1 = digest.sha1;
    return entry;
  };
  // The line about a second pass needs a list, an image that list does not know, and a single
  // read. So it is missing without lists, for a verified image and after two reads that agree. The
  // strange logo is trusted in one case, where the list's entry has its hashes.
  const struct {
    const char *what;
    std::string image;
    std::vector<KnownGoodList> lists;
    int passes;
    bool trusted;
    bool second_pass_line;
  } cases[] = {
      {"no list", strange, {}, 1, false, false},
      {"a list that verifies it", strange, {KnownGoodList{"gb.dat", {entry_for(strange)}}}, 1, true,
       false},
      {"a list that does not know it", strange,
       {KnownGoodList{"gb.dat", {entry_for(clean)}}}, 1, false, true},
      {"a clean ROM the list does not know", clean,
       {KnownGoodList{"gb.dat", {entry_for(strange)}}}, 1, true, true},
      {"the same, read twice", clean, {KnownGoodList{"gb.dat", {entry_for(strange)}}}, 2, true,
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    line = ReaderLine{};
    std::filesystem::remove("GAME.gb.bad");
    write_file("GAME.gb", earlier);
    fake::set_reader(streaming(c.image));
    DumpOutcome outcome;
    const std::string printed = output_of([&] {
      outcome = write_to_file(line, console, "GAME.gb", "READROM\n", ImageKind::rom,
                              announcing(0), c.lists, c.passes);
    });
    EXPECT_EQ(printed.find("\nThe logo bytes (0x104 to 0x133)") != std::string::npos,
              c.image == strange)
        << printed;
    EXPECT_EQ(printed.find(second_pass) != std::string::npos, c.second_pass_line) << printed;
    EXPECT_EQ(outcome.trusted, c.trusted);
    EXPECT_EQ(read_file("GAME.gb"), c.trusted ? c.image : earlier);
  }
}

// A command's clean dump ends with one line: the file, its size and what
// it is trusted by; a dump that is not clean gets none.
TEST(WrittenLine, SaysWhatWasWrittenAndWhyItIsTrusted) {
  const auto outcome = [](bool trusted, ImagePlace place, std::optional<KnownGoodVerdict> verdict,
                          int passes) {
    DumpOutcome dump;
    dump.file = "GAME.gb";
    dump.bytes = 32768;
    dump.trusted = trusted;
    dump.place = place;
    dump.passes.passes = passes;
    // Left empty without a verdict, which means not looked up, unlike not_listed.
    if (verdict) dump.known_good = KnownGoodMatch{*verdict, "Game", "No-Intro"};
    return dump;
  };
  // Being trusted is not enough for a line: a known bad dump gets none although `trusted` is set,
  // and neither does a good image that stayed under its .part name.
  const struct {
    const char *what;
    DumpOutcome dump;
    std::optional<std::string> line;
  } cases[] = {
      {"verified", outcome(true, ImagePlace::own_name, KnownGoodVerdict::verified, 1),
       "Wrote GAME.gb: 32768 bytes, verified against No-Intro."},
      {"not listed", outcome(true, ImagePlace::own_name, KnownGoodVerdict::not_listed, 1),
       "Wrote GAME.gb: 32768 bytes, trusted by its header, but not in the known-good lists."},
      {"no lists", outcome(true, ImagePlace::own_name, std::nullopt, 1),
       "Wrote GAME.gb: 32768 bytes, trusted by its header."},
      {"two passes", outcome(true, ImagePlace::own_name, std::nullopt, 2),
       "Wrote GAME.gb: 32768 bytes, trusted by its header and 2 reads that agree."},
      {"bad dump", outcome(true, ImagePlace::own_name, KnownGoodVerdict::bad_dump, 1),
       std::nullopt},
      {"untrusted", outcome(false, ImagePlace::bad, std::nullopt, 1), std::nullopt},
      {"kept as part", outcome(true, ImagePlace::part, std::nullopt, 1), std::nullopt},
  };
  for (const auto &c : cases) EXPECT_EQ(written_line(c.dump), c.line) << c.what;
}
