#include "ravelquist/cli/menu.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "host/host.h"
#include "scratch.h"
#include "test_rom.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them

const std::string header_reply = "GAME\r\n1\r\n0\r\n2\r\n";  // MBC1, 32 KiB ROM, 8 KiB RAM
const std::string gone_line =
    "\nThe reader is gone (Input/output error). Plug it back in and start Ravelquist again.\n";
// After Ctrl-C early in the dump of a 32 KiB ROM.
const std::string rest_of_rom_line =
    "The reader is still sending the rest of the image, about 5 s; waiting for it to finish "
    "(Ctrl-C again stops waiting)...\n";
// The first cycle's header query ends at 2900 ms; a job starts there.
constexpr long long JOB_START = 2900;

bool ends_with(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A reader with a cartridge in it: it answers every header query (or only
// the first, `headers` of them), streams `rom` and `ram` in blocks of 4000
// bytes every 100 ms, and asks for a save of `save_blocks` blocks, then says
// "END" (or, `says_end` false, falls silent).
struct Cartridge {
  std::string rom = make_test_rom(32768);
  std::string ram = std::string(8192, 'S');
  int headers = 1000;
  std::string first_header = header_reply;
  std::string later_header = header_reply;  // the reply to every query after the first
  size_t rom_piece = 4000;                  // the ROM comes in pieces this large,
  long long rom_piece_ms = 100;             // this far apart,
  // The first ROM dump stalls this long after this many bytes.
  size_t rom_stall_after = std::string::npos;
  long long rom_stall_ms = 0;
  size_t save_blocks = 128;
  bool says_end = true;
  std::function<void()> on_readram = [] {};

  fake::Reader reader() const {
    auto answered_headers = std::make_shared<int>(0);
    auto rom_dumps = std::make_shared<int>(0);
    return [*this, answered_headers, rom_dumps](const std::string &sent) {
      if (ends_with(sent, "HEADER\n") && (*answered_headers)++ < headers) {
        fake::arrive_after(10, *answered_headers == 1 ? first_header : later_header);
      }
      if (ends_with(sent, "READROM\n")) {
        long long at_ms = 5;
        const bool stalls = (*rom_dumps)++ == 0;
        for (size_t at = 0; at < rom.size(); at += rom_piece, at_ms += rom_piece_ms) {
          if (stalls && at == rom_stall_after) at_ms += rom_stall_ms;
          fake::arrive_after(at_ms, rom.substr(at, rom_piece));
        }
      }
      if (ends_with(sent, "READRAM\n")) {
        on_readram();
        for (size_t at = 0; at < ram.size(); at += 4000) {
          fake::arrive_after(5 + static_cast<long long>(at / 40), ram.substr(at, 4000));
        }
      }
      size_t start = sent.rfind("WRITERAM\n");
      if (start == std::string::npos || sent.find("READRAM\n", start) != std::string::npos) return;
      size_t answered = sent.size() - start - 9;
      if (answered % 64 != 0) return;
      if (answered / 64 < save_blocks) fake::arrive_after(5, "R");
      else if (says_end) fake::arrive_after(5, "END");
    };
  }
};

class RunMenu : public testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
  }
  // Runs the menu on `input` and gives what it printed; interrupts are held
  // as the start-up holds them.
  std::string run(const std::string &input) {
    set_input(input);
    defer_interrupts();
    std::string printed = output_of([this] { status = run_menu(checks, line, console); });
    restore_interrupts();
    return printed;
  }
  int status = -1;
  Checks checks;
  ReaderLine line;
  ScratchDir scratch;
};

const char *const earlier = "an earlier image that must survive";

}  // namespace

TEST_F(RunMenu, EndsWithStatus1WhenTheReaderGoesDuringTheHeaderQuery) {
  for (long long unplug_ms : {2000, 2050, 2500}) {  // at the command, before and after the reply
    fake::reset();
    fake::set_reader(Cartridge{}.reader());
    fake::unplug_at(unplug_ms);
    EXPECT_EQ(run("1\n"), gone_line) << unplug_ms;
    EXPECT_EQ(status, 1) << unplug_ms;
    EXPECT_LE(fake::now_ms(), unplug_ms + 100) << unplug_ms;  // the next poll
  }
}

TEST_F(RunMenu, EndsWithStatus1AndKeepsTheEarlierImageWhenTheReaderGoesDuringADump) {
  write_file("GAME.gb", earlier);
  fake::set_reader(Cartridge{}.reader());
  fake::unplug_at(JOB_START + 750);
  std::string printed = run("1\n1\n");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(ends_with(printed, "\nThis dump can not be trusted, so the earlier GAME.gb is left as "
                                 "it was; what was received is in GAME.gb.bad." + gone_line))
      << printed;
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  EXPECT_EQ(printed.find("Select an option"), printed.rfind("Select an option"));  // no next job
}

TEST_F(RunMenu, EndsWithStatus1WhenTheReaderGoesDuringAnUpload) {
  write_file("GAME.sav", std::string(8192, 'S'));
  fake::set_reader(Cartridge{}.reader());
  fake::unplug_at(JOB_START + 700);
  std::string printed = run("3\ny\n");
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("###\nThe save file holds 8192 bytes, but the reader took only 1"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(ends_with(printed, gone_line)) << printed;
}

TEST_F(RunMenu, EndsWithStatus1WhenTheReaderNeverStopsSending) {
  for (long long at = 0; at < 20000; at += 50) fake::arrive_at(at, "flood");
  std::string printed = run("1\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "\nThe reader is still sending; waiting for it to go quiet...\n\nThe reader "
                     "keeps sending and does not stop, so nothing was asked of it. Unplug it, plug "
                     "it back in and start Ravelquist again.\n");
  EXPECT_EQ(fake::sent_text(), "");
}

TEST_F(RunMenu, EndsWithStatus130WhenADumpIsInterrupted) {
  write_file("GAME.gb", earlier);
  fake::set_reader(Cartridge{}.reader());
  fake::interrupt_at(JOB_START + 700);
  std::string printed = run("1\n1\n");
  EXPECT_EQ(status, 130);
  EXPECT_TRUE(fake::asked_while_deferred());
  EXPECT_TRUE(ends_with(printed, "\nInterrupted: the dump was stopped and not saved; an earlier "
                                 "GAME.gb is left as it was.\n" +
                                     rest_of_rom_line))
      << printed;
  EXPECT_EQ(read_file("GAME.gb"), earlier);
  EXPECT_FALSE(file_exists("GAME.gb.part"));
}

// The reader goes on sending the image after Ctrl-C: the program waits for
// it to finish and the line to fall quiet, unless a second Ctrl-C ends the
// wait or the first interrupt was no Ctrl-C.
TEST_F(RunMenu, AfterCtrlCInADumpWaitsForTheRestOfTheImageUntilCtrlCComesAgain) {
  const Cartridge cartridge;  // its 32 KiB end 800 ms after READROM
  const long long interrupted_ms = JOB_START + 700;
  const std::string stopped_line =
      "\nStopped waiting: the reader may still be sending. The next start waits up to 10 s for "
      "it to go quiet; if it is still sending then, unplug it and plug it back in.\n";
  const struct {
    const char *what;
    int first_signal;
    long long second_ctrl_c_ms;  // -1: none
    std::string ending;
    bool all_read;  // the whole image came off the line
  } cases[] = {
      {"rest waited for", SIGINT, -1, rest_of_rom_line, true},
      {"second Ctrl-C", SIGINT, interrupted_ms + 300,
       rest_of_rom_line.substr(0, rest_of_rom_line.size() - 1) + stopped_line, false},
      {"polite kill", SIGTERM, -1, "not saved.\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    fake::set_reader(cartridge.reader());
    fake::interrupt_at(interrupted_ms, c.first_signal);
    if (c.second_ctrl_c_ms >= 0) fake::interrupt_at(c.second_ctrl_c_ms);
    std::string printed = run("1\n1\n");
    EXPECT_EQ(status, 128 + c.first_signal);
    EXPECT_TRUE(ends_with(printed, c.ending)) << printed;
    EXPECT_EQ(fake::unread_bytes() == 0, c.all_read) << fake::unread_bytes();
    if (c.all_read) {
      const long long rom_end_ms = fake::sent_bytes().back().at_ms + 5 + 800;
      // A poll takes at most 4095 bytes: the last ones come off the line a little later.
      EXPECT_GE(fake::now_ms(), rom_end_ms + 1000);
      EXPECT_LE(fake::now_ms(), rom_end_ms + 2000);
    } else {
      EXPECT_LE(fake::now_ms(), std::max(c.second_ctrl_c_ms, interrupted_ms) + 100);
    }
    EXPECT_EQ(fake::sent_text().find("HEADER\n", 1), std::string::npos);
  }
}

TEST_F(RunMenu, EndsWithStatus130WhenAnUploadIsInterrupted) {
  write_file("GAME.sav", std::string(8192, 'S'));
  fake::set_reader(Cartridge{}.reader());
  fake::interrupt_at(JOB_START + 700);
  std::string printed = run("3\ny\n");
  EXPECT_EQ(status, 130);
  EXPECT_TRUE(fake::asked_while_deferred());
  EXPECT_TRUE(ends_with(printed, " bytes: the save in the cartridge is now partly written. Write it "
                                 "again before you play.\n"))
      << printed;
}

struct Job {
  const char *input;
  const char *report_end;  // how its interrupted report ends
};
const Job kDump = {"1\n1\n", "not saved.\n"};
const Job kUpload = {"3\ny\n", "Write it again before you play.\n"};

TEST_F(RunMenu, TheExitStatusNamesTheSignalThatStoppedTheJob) {
  constexpr int kHangUp = 1;  // SIGHUP, which Windows has no name for
  const struct {
    int signal_number;
    int status;
  } signals[] = {{SIGINT, 130}, {kHangUp, 129}, {SIGTERM, 143}};
  write_file("GAME.sav", std::string(8192, 'S'));
  for (const Job &job : {kDump, kUpload}) {
    for (const auto &s : signals) {
      SCOPED_TRACE(std::string(job.input) + " " + std::to_string(s.signal_number));
      fake::reset();
      fake::set_reader(Cartridge{}.reader());
      fake::interrupt_at(JOB_START + 700, s.signal_number);
      std::string printed = run(job.input);
      EXPECT_EQ(status, s.status);
      const bool waits = job.input == kDump.input && s.signal_number == SIGINT;
      EXPECT_TRUE(ends_with(printed, waits ? rest_of_rom_line : job.report_end)) << printed;
      EXPECT_FALSE(file_exists("GAME.gb.part"));
    }
  }
}

// Outside a job too an interrupt ends the program within 100 ms, with the
// line that says what it stopped, and nothing goes to the reader after it.
TEST_F(RunMenu, AnInterruptOutsideAJobEndsTheProgramWithItsLine) {
  const std::string header_line =
      "\nInterrupted while waiting for the cartridge's header: nothing more was asked of the "
      "reader.\n";
  const struct {
    const char *moment;
    long long at_ms;
    const char *sent;  // all the reader got
    std::string ending;
  } cases[] = {
      {"the pause", 1000, "", header_line},
      {"the header reply", 2050, "HEADER\n", header_line},
      {"the menu", JOB_START, "HEADER\n", ">\nInterrupted at the menu.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.moment);
    fake::reset();
    fake::set_reader(Cartridge{}.reader());
    fake::interrupt_at(c.at_ms, SIGTERM);
    std::string printed = run("1\n");
    EXPECT_EQ(status, 143);
    EXPECT_TRUE(fake::asked_while_deferred());
    EXPECT_TRUE(ends_with(printed, c.ending)) << printed;
    EXPECT_EQ(fake::sent_text(), c.sent);
    EXPECT_LE(fake::now_ms(), c.at_ms + 100);
  }
}

// An interrupt after a job has made its report ends the program in the
// pause before the next header query: the report stays whole, and nothing
// more goes to the reader.
TEST_F(RunMenu, AnInterruptAfterAJobEndsTheProgramBeforeTheNextHeaderQuery) {
  const Cartridge cartridge;
  write_file("GAME.sav", cartridge.ram);
  const struct {
    Job job;
    std::string clean_report;
  } cases[] = {{kDump, "... #########32K\n\n"}, {kUpload, "... " + std::string(128, '#') + "\n\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.job.input);
    fake::reset();
    fake::set_reader(cartridge.reader());
    run(c.job.input);
    // The next query's command goes out 2 s after the job, or later.
    const size_t second_query = fake::sent_text().find("HEADER\n", 1);
    ASSERT_NE(second_query, std::string::npos);
    const long long next_command_ms = fake::sent_bytes()[second_query].at_ms;

    fake::reset();
    fake::set_reader(cartridge.reader());
    fake::interrupt_at(next_command_ms - 1000);
    std::string printed = run(c.job.input);
    EXPECT_EQ(status, 130);
    EXPECT_TRUE(ends_with(printed, c.clean_report + "\nInterrupted while waiting for the "
                                                     "cartridge's header: nothing more was "
                                                     "asked of the reader.\n"))
        << printed;
    EXPECT_EQ(printed.find("Select an option"), printed.rfind("Select an option")) << printed;
    EXPECT_EQ(fake::sent_text().find("HEADER\n", 1), std::string::npos);
  }
  EXPECT_EQ(read_file("GAME.gb"), cartridge.rom);
  EXPECT_NE(fake::sent_text().find("WRITERAM\n" + cartridge.ram), std::string::npos);
}

// The title of an earlier cycle must not choose the save for whatever
// cartridge is in the reader now.
TEST_F(RunMenu, RefusesAnUploadInACycleWithoutAHeaderBeforeAskingAnything) {
  write_file("GAME.sav", std::string(8192, 'S'));
  Cartridge only_first_header;
  only_first_header.headers = 1;
  fake::set_reader(only_first_header.reader());
  std::string printed = run("3\nn\n3\n");
  const std::string second_cycle = printed.substr(printed.find("Aborted."));
  EXPECT_EQ(second_cycle.find("Press y"), std::string::npos) << second_cycle;
  EXPECT_NE(second_cycle.find("\nNo header came from the reader, so it is not clear which cartridge "
                              "is in it. Nothing was sent.\n\n"),
            std::string::npos)
      << second_cycle;
  EXPECT_EQ(fake::sent_text(), "HEADER\nHEADER\nHEADER\n");
  EXPECT_EQ(status, 0);
}

// Where the header announces no save RAM nothing is written, and a backup
// asked for is no reason to read one; MBC2 has its RAM inside.
TEST_F(RunMenu, RefusesAWriteToACartridgeWithoutSaveRamBeforeAskingAnything) {
  const struct {
    const char *what;
    std::string header;
    bool backup;
    bool refused;
  } cases[] = {
      {"ROM only", "GAME\r\n0\r\n0\r\n0\r\n", false, true},
      {"ROM only, --backup", "GAME\r\n0\r\n0\r\n0\r\n", true, true},
      {"MBC3 with a battery but RAM code 0", "GAME\r\n19\r\n0\r\n0\r\n", false, true},
      {"MBC2", "GAME\r\n6\r\n0\r\n0\r\n", false, false},
  };
  for (const auto &c : cases) {
    fake::reset();
    write_file("GAME.sav", std::string(512, 'S'));
    Cartridge cartridge;
    cartridge.later_header = c.header;
    cartridge.ram = std::string(512, 'S');
    cartridge.save_blocks = 8;
    fake::set_reader(cartridge.reader());
    checks.backup_saves = c.backup;
    // The first cycle's header is the usual one.
    const std::string printed = run("3\nn\n3\ny\n");
    const std::string second_cycle = printed.substr(printed.find("Aborted."));
    const bool refused =
        second_cycle.find("\nThe cartridge announces no save RAM, so there is nothing to write "
                          "the save into. Nothing was sent.\n\n") != std::string::npos;
    EXPECT_EQ(refused, c.refused) << c.what << ": " << second_cycle;
    EXPECT_EQ(second_cycle.find("Press y") == std::string::npos, c.refused) << c.what;
    EXPECT_EQ(fake::sent_text().find("WRITERAM") == std::string::npos, c.refused) << c.what;
    EXPECT_EQ(fake::sent_text().find("READRAM"), std::string::npos) << c.what;
  }
}

TEST_F(RunMenu, RefusesAnEmptySaveBeforeAskingAnything) {
  write_file("GAME.sav", "");
  fake::set_reader(Cartridge{}.reader());
  std::string printed = run("3\n");
  EXPECT_EQ(printed.find("Press y"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nCan not read GAME.sav: the file is empty. Nothing was sent"),
            std::string::npos)
      << printed;
  EXPECT_EQ(fake::sent_text().find("WRITERAM"), std::string::npos);
  EXPECT_EQ(status, 0);
}

// A save from an emulator: the clock data after a timer cartridge's save RAM
// is left out, with a line after the marks; an MBC2 save packed into 256
// bytes is refused before anything is asked.
TEST_F(RunMenu, WritesTheSaveRamOfAnEmulatorsSaveAndRefusesAPackedMbc2One) {
  std::string save(8192 + 48, 'S');
  save.replace(8192, 48, std::string(48, 'c'));
  write_file("GAME.sav", save);
  Cartridge timer;
  timer.first_header = timer.later_header = "GAME\r\n16\r\n0\r\n2\r\n";  // MBC3+TIMER, 8 KiB
  fake::set_reader(timer.reader());
  std::string printed = run("3\ny\n");
  const std::string marks = std::string(128, '#');
  EXPECT_NE(printed.find(marks + "\nThe last 48 bytes of GAME.sav are the clock data that "
                                 "emulators append: only its 8192 bytes of save RAM were sent, "
                                 "since the reader cannot set the cartridge's clock.\n\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(fake::sent_text().find("WRITERAM\n" + save.substr(0, 8192) + "HEADER\n"),
            std::string::npos);

  fake::reset();
  write_file("GAME.sav", std::string(256, 'S'));
  Cartridge mbc2;
  mbc2.first_header = "GAME\r\n6\r\n0\r\n0\r\n";
  fake::set_reader(mbc2.reader());
  printed = run("3\n");
  EXPECT_EQ(printed.find("Press y"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nGAME.sav holds 256 bytes, the packed form of an MBC2 save that one "
                         "emulator writes; "),
            std::string::npos)
      << printed;
  EXPECT_EQ(fake::sent_text().find("WRITERAM"), std::string::npos);
}

// Only a reader that said "END" holds the whole save; after silence the
// upload ends as it always did, with nothing more asked of the reader.
TEST_F(RunMenu, VerifyReadsTheSaveBackOnlyAfterTheReaderSaysEnd) {
  const std::string save(8192, 'S');
  const std::string padded = std::string(1000, 'S') + std::string(7192, '\xFF');
  const struct {
    std::string save_file;
    bool says_end;
    std::string ram;
    const char *line;  // after the marks; nullptr: no read-back
  } cases[] = {
      {save, true, save, "Read back: the cartridge holds the save byte for byte."},
      {save.substr(0, 1000), true, padded,
       "Read back: the cartridge holds the save byte for byte."},
      {save.substr(0, 1000), true, save,
       "Read back differs from byte 1000 on (7192 of 8192 bytes differ): the save did not take."},
      {save, true, std::string(8000, 'S') + std::string(192, 'x'),
       "Read back differs from byte 8000 on (192 of 8192 bytes differ): the save did not take."},
      {save, true, std::string(100, 'S'),
       "Read back differs from byte 100 on (8092 of 8192 bytes differ): the save did not take."},
      {save, false, save, nullptr},
  };
  checks.read_back_saves = true;
  for (const auto &c : cases) {
    fake::reset();
    write_file("GAME.sav", c.save_file);
    Cartridge cartridge;
    cartridge.says_end = c.says_end;
    cartridge.ram = c.ram;
    fake::set_reader(cartridge.reader());
    std::string printed = run("3\ny\n");
    const std::string marks = std::string(128, '#');
    std::string upload = printed.substr(printed.find(marks));
    upload = upload.substr(0, upload.find("\n\n"));
    if (c.save_file.size() < 8192) {
      EXPECT_NE(upload.find("\nThe save file ran out"), std::string::npos) << upload;
      upload.erase(marks.size(), upload.find("0xFF.") + 5 - marks.size());  // that report
    }
    EXPECT_EQ(upload, c.line == nullptr ? marks : marks + "\n" + c.line) << c.ram.size();
    const std::string sent = fake::sent_text();
    EXPECT_EQ(sent.find("READRAM\n") != std::string::npos, c.line != nullptr) << c.ram.size();
    EXPECT_EQ(status, 0);
  }
}

TEST_F(RunMenu, ReadBackEndsAsAnyJobWhenTheReaderGoesOrCtrlCComes) {
  write_file("GAME.sav", std::string(8192, 'S'));
  checks.read_back_saves = true;
  Cartridge unplugged;
  unplugged.on_readram = [] { fake::unplug_at(fake::now_ms() + 1); };
  fake::set_reader(unplugged.reader());
  std::string printed = run("3\ny\n");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(ends_with(printed, std::string(128, '#') +
                                     "\nThe reader went away during the read-back: the save was "
                                     "written, but not checked." +
                                     gone_line))
      << printed;

  fake::reset();
  Cartridge interrupted;
  interrupted.on_readram = [] { fake::interrupt_at(fake::now_ms() + 1); };
  fake::set_reader(interrupted.reader());
  printed = run("3\ny\n");
  EXPECT_EQ(status, 130);
  EXPECT_TRUE(fake::asked_while_deferred());
  EXPECT_TRUE(ends_with(printed, "\nInterrupted: the save was written, but not read back.\nThe "
                                 "reader is still sending the rest of the image, about 2 s; "
                                 "waiting for it to finish (Ctrl-C again stops waiting)...\n"))
      << printed;
}

// After a good header, replies that are no header: each is shown as any
// reply is, and the cycle counts as one without a header.
TEST_F(RunMenu, AReplyThatIsNoHeaderIsShownButNothingRestsOnIt) {
  const struct {
    const char *what;
    std::string reply;
    const char *shown;  // what the second cycle prints before the menu
    const char *finding;
  } cases[] = {
      {"binary junk", std::string("\x1b[2J\x01\xff\r\n\x90", 9),
       "Game title... ?[2J?\xff\nMBC type... ROM ONLY\n", "was not a cartridge header"},
      {"a garbled code", "GAME\r\n1\r\n0\r\nlots\r\n",
       "Game title... GAME\nMBC type... MBC1\nROM size... 32KByte (no ROM banking)\n"
       "RAM size... None\n",
       "was not a cartridge header"},
      {"a missing code", "GAME\r\n1\r\n0\r\n",
       "Game title... GAME\nMBC type... MBC1\nROM size... 32KByte (no ROM banking)\n",
       "was not a cartridge header"},
      {"cut at the reply's limit", "GAME\r\n1\r\n0\r\n2\r\n" + std::string(60, 'x'),
       "Game title... GAME\nMBC type... MBC1\nROM size... 32KByte (no ROM banking)\n"
       "RAM size... 8 KBytes\n",
       "was not a cartridge header"},
      {"only line ends", "\r\n\r\n\n",
       "No answer from the reader on COM1. Check the cable, the port, and that the cartridge is "
       "in; a board that resets when the port opens may need a few seconds.\n",
       "No header came from the reader in this cycle"},
  };
  for (const auto &c : cases) {
    fake::reset();
    std::filesystem::remove("GAME.gb.bad");
    write_file("GAME.gb", earlier);
    write_file("GAME.sav", std::string(8192, 'S'));
    Cartridge cartridge;
    cartridge.later_header = c.reply;
    fake::set_reader(cartridge.reader());
    // A first cycle with nothing done, then a dump and an upload after the odd reply.
    const std::string printed = run("3\nn\n1\n3\ny\n");
    const size_t second = printed.find("Aborted.\n\n\n") + 11;
    EXPECT_EQ(printed.compare(second, std::string(c.shown).size(), c.shown), 0)
        << c.what << ": " << printed.substr(second);
    EXPECT_NE(printed.find(c.finding), std::string::npos) << c.what;
    EXPECT_NE(printed.find("\nThis dump can not be trusted, so the earlier GAME.gb is left as it "
                           "was; what was received is in GAME.gb.bad."),
              std::string::npos)
        << c.what;
    EXPECT_EQ(read_file("GAME.gb"), earlier) << c.what;
    EXPECT_EQ(read_file("GAME.gb.bad"), cartridge.rom) << c.what;
    EXPECT_EQ(fake::sent_text().find("WRITERAM"), std::string::npos) << c.what;
    EXPECT_EQ(printed.find("Press y"), printed.rfind("Press y")) << c.what;  // only the first
    EXPECT_NE(printed.find("so it is not clear which cartridge is in it. Nothing was sent."),
              std::string::npos)
        << c.what;
  }
}

// A title with path syntax and control characters: the lines name the file
// as it is written, and nothing of the title steers the terminal.
TEST_F(RunMenu, NamesTheFileActuallyWrittenAndShowsNoControlCharacters) {
  const std::string title = "../../x/y\x1b]0;z\x07" "ABCDEFGHIJKLMN";
  write_file("GAME.sav", std::string(8192, 'S'));
  Cartridge cartridge;
  cartridge.later_header = title + "\r\n1\r\n0\r\n2\r\n";
  fake::set_reader(cartridge.reader());
  const std::string printed = run("3\nn\n2\n4\n");
  EXPECT_NE(printed.find("Game title... ../../x/y?]0;z?ABCDEFGHIJKLMN\n"), std::string::npos)
      << printed;
  for (char byte : printed) {
    EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << printed;
  }
  // Not a header: the title is not taken, so the earlier one names the file.
  EXPECT_NE(printed.find("\nDumping RAM to GAME.sav... "), std::string::npos) << printed;

  fake::reset();
  cartridge.later_header = "../../x/y:ABCDEFGHIJKLMNOPQ\r\n1\r\n0\r\n2\r\n";
  fake::set_reader(cartridge.reader());
  const std::string clean = run("3\nn\n2\n3\nn\n");
  EXPECT_NE(clean.find("\nDumping RAM to .._.._x_y_ABCDEFGHIJ.sav... "), std::string::npos)
      << clean;
  EXPECT_TRUE(file_exists(".._.._x_y_ABCDEFGHIJ.sav"));
  EXPECT_NE(clean.find("\nGoing to write to RAM from .._.._x_y_ABCDEFGHIJ.sav..."),
            std::string::npos)
      << clean;
}

// A reader that pauses mid-dump: the dump waits for it while short of its
// size, ends after a second of silence, and the rest of the stream, which
// comes in pieces 250 ms apart, is waited out before the next command: it
// becomes neither a header nor the start of the next image.
TEST_F(RunMenu, TheTailOfAPausingStreamIsNeverAHeaderNorTheNextImage) {
  Cartridge cartridge;
  cartridge.rom = make_test_rom(65536);
  cartridge.later_header = "GAME\r\n1\r\n1\r\n2\r\n";  // 64 KiB from the second cycle on
  cartridge.rom_piece = 4096;
  cartridge.rom_piece_ms = 250;
  cartridge.rom_stall_after = 4 * 4096;
  cartridge.rom_stall_ms = 2500;
  fake::set_reader(cartridge.reader());
  const std::string printed = run("1\n1\n4\n");
  size_t headers = 0;
  for (size_t at = printed.find("Game title"); at != std::string::npos;
       at = printed.find("Game title", at + 1)) {
    EXPECT_EQ(printed.compare(at, 19, "Game title... GAME\n"), 0) << printed.substr(at, 40);
    ++headers;
  }
  EXPECT_EQ(headers, 3u);
  EXPECT_NE(printed.find("\nShort dump: expected 32768 bytes, received 16384."), std::string::npos)
      << printed;
  EXPECT_EQ(read_file("GAME.gb"), cartridge.rom);  // the second dump, whole and first byte first
  EXPECT_EQ(fake::unread_bytes(), 0u);
  EXPECT_EQ(status, 0);
}
