// A reader that goes away or never stops, and a user who stops the program
// in a job or outside one: each ends the program with a clear line, and no
// backup is lost.
#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <tuple>

#include "e2e_test.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;

const std::string kGoneStart = "\nThe reader is gone (";
const std::string kGoneEnd = "). Plug it back in and start Ravelquist again.\n";

struct Unplug {
  const char *name;
  std::vector<std::string> options;
  const char *key;     // the job chosen at the menu; nullptr: none, the header query is cut off
  const char *report;  // what the job says before the gone line, if anything
};

class UnplugTest : public EndToEndTest, public testing::WithParamInterface<Unplug> {};

// Whatever the reader was doing, the program says it is gone and ends, and
// the files it had are as they were.
TEST_P(UnplugTest, SaysTheReaderIsGoneAndEndsWithStatus1) {
  const Unplug &unplug = GetParam();
  const std::string earlier_rom = "an earlier image of this cartridge";
  const std::string save = pattern_bytes(8192);
  const std::string cartridge = pattern_bytes(8191) + "!";
  write_file(work() / kRomImage, earlier_rom);
  write_file(work() / kSave, save);
  write_file(cartridge_save(), cartridge);
  if (unplug.key == nullptr) {
    ASSERT_TRUE(start_reader(unplug.options));
    wire(1, reader().device());
    start_program();
  } else {
    ASSERT_TRUE(start_at_menu(unplug.options));
    ASSERT_TRUE(program().send_line(unplug.key));
  }
  if (unplug.key != nullptr && *unplug.key == '3') {
    ASSERT_TRUE(program().expect(kConfirm));
    ASSERT_TRUE(program().send_line("y"));
  }
  std::string report;
  ASSERT_TRUE(program().expect(kGoneStart, &report));
  ASSERT_TRUE(program().exits_with(1));
  ASSERT_TRUE(reader().stop());

  EXPECT_THAT(program().transcript(), EndsWith(kGoneEnd));
  if (unplug.report != nullptr) {
    EXPECT_THAT(report, HasSubstr(unplug.report));
  }
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), earlier_rom));
  EXPECT_TRUE(same_bytes(read_file(work() / kSave), save));
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), cartridge));
  EXPECT_FALSE(fs::exists(work() / (kRomImage + ".part")));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, UnplugTest,
    testing::Values(Unplug{"after_the_header", {"--hang-up-after-header"}, nullptr, nullptr},
                    Unplug{"mid_dump",
                           {"--hang-up-after-bytes", "20000"},
                           "1",
                           "; what was received is in RAVELQUIST DEMO.gb.bad."},
                    Unplug{"mid_upload",
                           {"--hang-up-after-blocks", "10"},
                           "3",
                           "\nThe save file holds 8192 bytes, but the reader took only 640.\nThe "
                           "save in the cartridge is now partly written: write it again once the "
                           "reader is back."}),
    [](const testing::TestParamInfo<Unplug> &info) { return info.param.name; });

class FaultTest : public EndToEndTest {};

// Stale input is waited out before each command, but not forever.
TEST_F(FaultTest, ReaderThatNeverStopsSendingIsGivenUpOn) {
  ASSERT_TRUE(start_reader({"--flood"}));
  wire(1, reader().device());
  start_program();
  ASSERT_TRUE(program().expect(
      "\nThe reader keeps sending and does not stop, so nothing was asked of it. Unplug it, plug "
      "it back in and start Ravelquist again.\n"));
  ASSERT_TRUE(program().exits_with(1));
  ASSERT_TRUE(reader().stop());
}

struct Stop {
  const char *name;
  int signal_number;
  int status;
};

// Ctrl-C, which Wine hands to the Windows build as the console's Ctrl-C
// event when its process gets SIGINT; on the Linux build also a closed
// terminal (SIGHUP) and a polite kill (SIGTERM).
class InterruptTest : public EndToEndTest, public testing::WithParamInterface<Stop> {};

// The half-made image goes, and the earlier one stays. After Ctrl-C the
// program waits for the reader to send the rest of the image, until a
// second Ctrl-C; after the other signals it ends at once.
TEST_P(InterruptTest, MidDumpRemovesThePartialImage) {
  const std::string earlier = "an earlier image of this cartridge";
  write_file(work() / kRomImage, earlier);
  ASSERT_TRUE(start_at_menu({"--paced"}));
  ASSERT_TRUE(program().send_line("1"));
  ASSERT_TRUE(program().expect("\nDumping ROM to " + kRomImage + "... #"));
  ASSERT_TRUE(fs::exists(work() / (kRomImage + ".part")));
  ASSERT_EQ(kill(program().pid(), GetParam().signal_number), 0);
  const std::string interrupted = "\nInterrupted: the dump was stopped and not saved; an earlier " +
                                  kRomImage + " is left as it was.";
  std::string ending = interrupted + "\n";
  if (GetParam().signal_number == SIGINT) {
    const std::string waiting = "(Ctrl-C again stops waiting)...";
    ASSERT_TRUE(program().expect(waiting));
    ASSERT_EQ(kill(program().pid(), SIGINT), 0);
    const std::string transcript = program().transcript();
    ending = transcript.substr(transcript.rfind(interrupted)) +
             "\nStopped waiting: the reader may still be sending. The next start waits up to "
             "10 s for it to go quiet; if it is still sending then, unplug it and plug it back "
             "in.\n";
    EXPECT_THAT(ending, HasSubstr("\nThe reader is still sending the rest of the image, about "));
  }
  ASSERT_TRUE(program().exits_with(GetParam().status));

  EXPECT_THAT(program().transcript(), EndsWith(ending));
  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), earlier));
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

// The user is told that the cartridge now holds half a save.
TEST_P(InterruptTest, MidUploadSaysTheSaveIsPartlyWritten) {
  write_file(work() / kSave, pattern_bytes(8192));
  ASSERT_TRUE(start_at_menu());
  ASSERT_TRUE(program().send_line("3"));
  ASSERT_TRUE(program().expect(kConfirm));
  ASSERT_TRUE(program().send_line("y"));
  ASSERT_TRUE(program().expect("\nWriting to RAM from " + kSave + "... #"));
  ASSERT_EQ(kill(program().pid(), GetParam().signal_number), 0);
  ASSERT_TRUE(program().exits_with(GetParam().status));
  ASSERT_TRUE(reader().stop());

  EXPECT_THAT(program().transcript(),
              EndsWith(" bytes: the save in the cartridge is now partly written. Write it again "
                       "before you play.\n"));
  EXPECT_FALSE(reader().logged("upload 8192"));
}

// With --json, the interrupt's line is among the findings, after every
// other line shown.
TEST_P(InterruptTest, MidUploadKeepsEveryLineShownAmongTheFindings) {
  write_file(work() / "new.sav", pattern_bytes(8192));
  ASSERT_TRUE(start_reader());
  wire(1, reader().device());
  start_program_with({"--json", "--yes", "--no-backup", "write-save", "new.sav"});
  ASSERT_TRUE(reader().wait_for_log("WRITERAM"));
  ASSERT_EQ(kill(program().pid(), GetParam().signal_number), 0);
  ASSERT_TRUE(program().exits_with(GetParam().status));
  ASSERT_TRUE(reader().stop());

  const std::vector<std::string> findings =
      nlohmann::json::parse(program().transcript())["findings"];
  EXPECT_EQ(findings, shown_findings(program_errors()));
  ASSERT_FALSE(findings.empty());
  EXPECT_THAT(findings.back(), EndsWith(" bytes: the save in the cartridge is now partly "
                                        "written. Write it again before you play."));
}

std::string stop_name(const testing::TestParamInfo<Stop> &info) { return info.param.name; }

const Stop kCtrlC{"sigint", SIGINT, 130};
// Windows has no such signals.
const Stop kPosixStops[] = {{"sighup", SIGHUP, 129}, {"sigterm", SIGTERM, 143}};

INSTANTIATE_TEST_SUITE_P(CtrlC, InterruptTest, testing::Values(kCtrlC), stop_name);
INSTANTIATE_TEST_SUITE_P(Native, InterruptTest, testing::ValuesIn(kPosixStops), stop_name);

// What the program is doing when the signal comes, outside any job, and
// what shows that it is doing it.
enum class Waiting {
  pause,     // the 2 s before the header query: the banner is out
  reply,     // the header query's reply: the reader has heard HEADER
  flood,     // a flooding reader: the program says it waits for quiet
  menu,      // the menu's prompt
  question,  // the question before a write
};

const std::string kStillSending = "The reader is still sending; waiting for it to go quiet...";
const std::string kHeaderInterrupted =
    "Interrupted while waiting for the cartridge's header: nothing more was asked of the reader.";

struct Moment {
  const char *name;
  Waiting waiting;
  std::vector<std::string> reader;
  std::vector<std::string> arguments;  // none: the menu
  bool json;
  std::string line;   // the last the program says
  const char *heard;  // all the reader got
};

const Moment kMoments[] = {
    {"pause", Waiting::pause, {}, {"dump-rom"}, false, kHeaderInterrupted, ""},
    {"pause_json", Waiting::pause, {}, {"dump-rom"}, true, kHeaderInterrupted, ""},
    {"reply", Waiting::reply, {"--header-delay", "5000"}, {"info"}, false, kHeaderInterrupted,
     "HEADER"},
    {"reply_json", Waiting::reply, {"--header-delay", "5000"}, {"info"}, true,
     kHeaderInterrupted, "HEADER"},
    {"flood", Waiting::flood, {"--flood"}, {"--yes", "erase-save"}, false, kHeaderInterrupted,
     ""},
    {"flood_json", Waiting::flood, {"--flood"}, {"--yes", "erase-save"}, true,
     kHeaderInterrupted, ""},
    {"menu_pause", Waiting::pause, {}, {}, false, kHeaderInterrupted, ""},
    {"menu_prompt", Waiting::menu, {}, {}, false, "Interrupted at the menu.", "HEADER"},
    {"menu_question", Waiting::question, {}, {}, false,
     "Interrupted: nothing was sent; the save in the cartridge is untouched.", "HEADER"},
};

class OutsideAJobTest : public EndToEndTest,
                        public testing::WithParamInterface<std::tuple<Moment, Stop>> {
 protected:
  // Waits for what shows that the program is at the moment.
  testing::AssertionResult reach(const Moment &moment) {
    const auto printed = [&](const std::string &text) {
      return moment.json ? wait_for_errors(text) : program().expect(text);
    };
    switch (moment.waiting) {
      case Waiting::pause: return printed(banner(1));
      case Waiting::reply: return reader().wait_for_log("HEADER");
      case Waiting::flood: return printed(kStillSending + "\n");
      case Waiting::menu: return program().expect(kMenu);
      case Waiting::question: {
        testing::AssertionResult step = program().expect(kMenu);
        if (step) step = program().send_line("3");
        return step ? program().expect(kConfirm) : step;
      }
    }
    return testing::AssertionFailure();
  }
};

// A signal before any job, or between jobs, ends the program with the
// signal's status after a line that says what it stopped; nothing more goes
// to the reader, and with --json stdout is still the one object.
TEST_P(OutsideAJobTest, EndsWithTheSignalsStatusAfterALineThatSaysWhatStopped) {
  const auto &[moment, stop] = GetParam();
  const std::string save = pattern_bytes(8192);
  write_file(work() / kSave, save);
  write_file(cartridge_save(), save);
  ASSERT_TRUE(start_reader(moment.reader));
  wire(1, reader().device());
  std::vector<std::string> arguments = moment.arguments;
  if (moment.json) arguments.insert(arguments.begin(), "--json");
  start_program_with(arguments);
  ASSERT_TRUE(reach(moment));
  ASSERT_EQ(kill(program().pid(), stop.signal_number), 0);
  ASSERT_TRUE(program().exits_with(stop.status));
  ASSERT_TRUE(reader().stop());

  if (!moment.json) {
    EXPECT_THAT(program().transcript(), EndsWith("\n" + moment.line + "\n"));
  } else {
    // Wine's server may add lines of its own to the error stream it shares.
    EXPECT_THAT(program_error_lines(), HasSubstr("\n" + moment.line + "\n"));
    const std::string out = program().transcript();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    const nlohmann::json object = nlohmann::json::parse(out);
    EXPECT_EQ(object["exit_status"], stop.status);
    // Every line it showed: a flooding reader's notice comes first.
    nlohmann::json findings = nlohmann::json::array({moment.line});
    if (moment.waiting == Waiting::flood) findings.insert(findings.begin(), kStillSending);
    EXPECT_EQ(object["findings"], findings);
    EXPECT_TRUE(object["header"].is_null());
  }
  std::string heard;
  for (const std::string &line : reader().log()) {
    if (line == "HEADER" || line == "READROM" || line == "READRAM" || line == "WRITERAM") {
      heard += (heard.empty() ? "" : " ") + line;
    }
  }
  EXPECT_EQ(heard, moment.heard);
  EXPECT_TRUE(same_bytes(read_file(cartridge_save()), save));
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

std::string moment_name(const testing::TestParamInfo<std::tuple<Moment, Stop>> &info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(CtrlC, OutsideAJobTest,
                         testing::Combine(testing::ValuesIn(kMoments), testing::Values(kCtrlC)),
                         moment_name);
INSTANTIATE_TEST_SUITE_P(Native, OutsideAJobTest,
                         testing::Combine(testing::ValuesIn(kMoments),
                                          testing::ValuesIn(kPosixStops)),
                         moment_name);

class NativeFaultTest : public EndToEndTest {};

// Output into a pipe whose reader has gone (`ravelquist | head`) is lost,
// but the dump goes on to its end and is kept as any clean dump is.
TEST_F(NativeFaultTest, OutputIntoAClosedPipeDoesNotStopADump) {
  ASSERT_TRUE(make_rom({"--demo-rom-code", "0"}));
  ASSERT_TRUE(start_at_menu({"--paced"}));
  ASSERT_TRUE(program().send_line("1"));
  ASSERT_TRUE(program().expect(kDumpingRom + "#"));
  program().close_output();
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  ASSERT_TRUE(reader().stop());

  EXPECT_TRUE(same_bytes(read_file(work() / kRomImage), read_file(rom())));
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

}  // namespace
