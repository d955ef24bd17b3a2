/*
 * Checks the examination of a reader: three header queries over a simulated line, the judgement of
 * their replies, and the advice drawn from what the system says of the port. The query tests
 * install a function that answers the command at a chosen time, run examine_reader, and look in
 * its outcome for a check whose text holds given words. The port tests need no line: they hand
 * made-up facts to port_checks or system_checks. Tables of cases feed both kinds, and the result
 * of the check found is compared with the one expected.
 */
#include "ravelquist/jobs/doctor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_line.h"

namespace {

// The lines a job told, as it told them.
class KeptLines : public JobEvents {
 public:
  void line(const JobLine &line) override { lines.push_back(line); }
  void transfer_started(std::optional<long long>, const std::string &) override {}
  void transfer_progress(int, long long) override {}
  void transfer_finished() override {}
  Answer confirm(const std::string &) override { return Answer::no; }
  std::vector<JobLine> lines;
};

const std::string kHeader = "TETRIS\r\n0\r\n0\r\n0\r\n";
const std::string kLooseHeader = "UDURHR\r\n0\r\n0\r\n0\r\n";  // its bits 0 flipped

// A reader that answers the n-th header query (from 1) with what `reply` gives
// for it, `after_ms` after the command; nothing for "".
void reader_answering(std::function<std::string(int)> reply, long long after_ms = 30) {
  fake::set_reader([reply, after_ms](const std::string &sent) {
    const std::string command = "HEADER\n";
    const bool ends_in_command = sent.size() >= command.size() &&
                                 sent.compare(sent.size() - command.size(), command.size(),
                                              command) == 0;
    if (!ends_in_command) return;
    // `sent` is the text sent so far, not just the newest command, so its length gives the query's
    // number: 14 bytes / 7 = 2. That holds as long as nothing but HEADER is sent.
    const int query = static_cast<int>(sent.size() / command.size());
    const std::string text = reply(query);
    if (!text.empty()) fake::arrive_after(after_ms, text);
  });
}

// Gives the first check whose text holds `words`, or null when none does. The pointer leads into
// outcome.checks, so the outcome must outlive it.
const DoctorCheck *check_saying(const DoctorOutcome &outcome, const std::string &words) {
  for (const DoctorCheck &check : outcome.checks) {
    if (check.text.find(words) != std::string::npos) return &check;
  }
  return nullptr;
}

class DoctorTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    port.device = "/dev/ttyUSB0";
  }
  DoctorOutcome examine() { return examine_reader(line, events, port); }
  ReaderLine line{0, "/dev/ttyUSB0"};
  DoctorPort port;
  KeptLines events;
};

}  // namespace

TEST_F(DoctorTest, HealthyReaderIsAskedThreeTimesWithThePausesAndCanBeUsed) {
  // 230 ms falls between two polls 100 ms apart, so the reply is found at 300 ms, not when it
  // came.
  reader_answering([](int) { return kHeader; }, 230);
  const DoctorOutcome outcome = examine();
  EXPECT_EQ(fake::sent_text(), "HEADER\nHEADER\nHEADER\n");
  ASSERT_EQ(outcome.replies.size(), 3u);
  // Each query waits the 2 s before its command, and its window of ten polls.
  EXPECT_EQ(fake::sent_bytes()[7].at_ms - fake::sent_bytes()[0].at_ms, 2000 + 900);
  EXPECT_EQ(outcome.replies[0].first_bytes_ms, 300);  // found by the poll at 300 ms
  EXPECT_TRUE(outcome.usable());
  EXPECT_EQ(outcome.line_errors, 0);
  const DoctorCheck *agree = check_saying(outcome, "The 3 header replies agree.");
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(agree->result, CheckResult::ok);
  // The header is shown once, from the first reply, and every check is a line.
  int header_lines = 0;
  for (const JobLine &said : events.lines) header_lines += said.kind == LineKind::header;
  // One reply gives four header lines; showing all three replies would give twelve.
  EXPECT_EQ(header_lines, 4);
  EXPECT_EQ(events.lines.size(), 4 + outcome.checks.size());
  EXPECT_EQ(verdict_line(outcome, line), "The reader on /dev/ttyUSB0 can be used.");
}

// What the replies say decides whether the reader can be used; a late first
// reply and line errors are warnings only.
struct ReplyCase {
  const char *name;
  std::function<std::string(int)> reply;
  long long after_ms;
  long line_errors;
  const char *words;
  CheckResult result;
  bool usable;
};

class DoctorReplies : public DoctorTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(DoctorReplies, AreJudged) {
  const ReplyCase &c = GetParam();
  reader_answering(c.reply, c.after_ms);
  // The errors are set at 0 ms, before the first command's 2 s pause is over, and are still
  // counted.
  if (c.line_errors > 0) fake::line_errors_at(0, c.line_errors);
  const DoctorOutcome outcome = examine();
  const DoctorCheck *check = check_saying(outcome, c.words);
  ASSERT_NE(check, nullptr) << c.words;
  EXPECT_EQ(check->result, c.result);
  EXPECT_EQ(outcome.usable(), c.usable);
  // A reader judged unusable is still a finished examination: the verdict is in usable(), while
  // `end` tells how the job ended.
  EXPECT_EQ(outcome.end, JobEnd::done);
}

// In "loose" the second reply differs while the first and third agree, which is enough for a
// problem; in "drops_out" the second query alone gets nothing. "late" answers at 650 ms, is found
// by the poll at 700 ms, and warns without making the reader unusable.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorReplies,
    testing::Values(
        ReplyCase{"loose", [](int n) { return n % 2 == 0 ? kLooseHeader : kHeader; }, 30, 0,
                  "header replies differ: the cartridge is loose", CheckResult::problem, false},
        ReplyCase{"silent", [](int) { return std::string(); }, 30, 0, "No answer from the reader",
                  CheckResult::problem, false},
        ReplyCase{"drops_out", [](int n) { return n == 2 ? std::string() : kHeader; }, 30, 0,
                  "answered 2 of the 3", CheckResult::problem, false},
        ReplyCase{"no_header", [](int) { return std::string("?\r\n"); }, 30, 0,
                  "not with a cartridge header", CheckResult::problem, false},
        ReplyCase{"late", [](int) { return kHeader; }, 650, 0, "came only by 700 ms",
                  CheckResult::warning, true},
        ReplyCase{"line_errors", [](int) { return kHeader; }, 30, 3, "3 line errors",
                  CheckResult::warning, true}),
    [](const testing::TestParamInfo<ReplyCase> &info) { return info.param.name; });

TEST_F(DoctorTest, CtrlCStopsTheQueriesAndSaysSo) {
  reader_answering([](int) { return kHeader; });
  // The first query takes 2000 ms of pause and 900 ms of polls, so the second pause runs from 2900
  // to 4900 ms. At 3500 ms one reply is in and the second command has not gone out.
  fake::interrupt_at(3500);  // in the second query's pause
  const DoctorOutcome outcome = examine();
  EXPECT_EQ(outcome.end, JobEnd::interrupted);
  EXPECT_EQ(outcome.replies.size(), 1u);
  EXPECT_FALSE(outcome.usable());
  EXPECT_EQ(fake::sent_text(), "HEADER\n");
  ASSERT_FALSE(events.lines.empty());
  EXPECT_EQ(events.lines.back().kind, LineKind::interrupted);
}

// What the system says of the port, with the open's outcome.
struct PortCase {
  const char *name;
  std::string device;
  const char *chip;
  std::vector<std::string> other_readers;
  // Empty when there are no facts about access or daemons, which is not the same as facts that are
  // false.
  std::optional<SerialAccessFacts> access;
  RS232_OpenFault fault;  // none: it opened
  const char *words;
  CheckResult result;
};

class DoctorPortChecks : public testing::TestWithParam<PortCase> {};

// The defaults make facts(true, false) a device whose group the login holds, with neither daemon
// running. `held` is about the present login and `listed` about the group's members, which can
// differ until the user logs in again.
SerialAccessFacts facts(bool held, bool listed, bool brltty = false, bool modem_manager = false) {
  SerialAccessFacts f;
  f.device_found = true;
  f.group = "dialout";
  f.group_held = held;
  f.group_lists_user = listed;
  f.braille_daemon = brltty;
  f.modem_manager = modem_manager;
  return f;
}

SerialAccessFacts missing_device(bool brltty) {
  SerialAccessFacts f;
  f.braille_daemon = brltty;
  return f;
}

TEST_P(DoctorPortChecks, SayWhatToDo) {
  const PortCase &c = GetParam();
  const DoctorPort port{c.device, c.chip, c.other_readers, c.access};
  const bool opened = c.fault == RS232_OpenFault::none;
  const RS232_OpenFailure failure{c.fault, c.device, opened ? "" : "Permission denied"};
  const std::vector<DoctorCheck> checks = port_checks(port, opened, failure);
  const DoctorCheck *found = nullptr;
  for (const DoctorCheck &check : checks) {
    // No break: of several checks holding the words, the last is kept.
    if (check.text.find(c.words) != std::string::npos) found = &check;
  }
  ASSERT_NE(found, nullptr) << c.words;
  EXPECT_EQ(found->result, c.result) << found->text;
  // An open that failed is always a problem of its own, said first.
  if (!opened) {
    EXPECT_EQ(checks.front().result, CheckResult::problem);
  }
}

const std::string kUsb = "/dev/ttyUSB0";
const std::string kAcm = "/dev/ttyACM0";

// The first two cases differ in `listed` alone: a user not in the group is told to join it, one
// already listed is told to log in again. The daemon cases pair the same facts with different
// ports: brltty is a warning beside a CH340 and none beside an FTDI chip, ModemManager a warning
// on an ACM port and none on a USB one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorPortChecks,
    testing::Values(
        PortCase{"not_in_group", kUsb, "CH340", {}, facts(false, false), RS232_OpenFault::denied,
                 "sudo usermod -aG dialout $USER", CheckResult::problem},
        PortCase{"group_not_yet_in_login", kUsb, "CH340", {}, facts(false, true),
                 RS232_OpenFault::denied, "log out and back in", CheckResult::problem},
        PortCase{"in_group", kUsb, "CH340", {}, facts(true, true), RS232_OpenFault::none,
                 "which you are in", CheckResult::ok},
        PortCase{"opens_without_group", kUsb, "FTDI", {}, facts(false, false),
                 RS232_OpenFault::none, "but you may open it", CheckResult::ok},
        PortCase{"brltty_with_ch340", kUsb, "CH340", {}, facts(true, false, true),
                 RS232_OpenFault::none, "sudo apt remove brltty", CheckResult::warning},
        PortCase{"brltty_took_the_port", kUsb, nullptr, {}, missing_device(true),
                 RS232_OpenFault::missing, "sudo apt remove brltty", CheckResult::warning},
        PortCase{"brltty_with_ftdi", kUsb, "FTDI", {}, facts(true, false, true),
                 RS232_OpenFault::none, "is no CH340's", CheckResult::ok},
        PortCase{"modem_manager_on_acm", kAcm, "Arduino", {}, facts(true, false, false, true),
                 RS232_OpenFault::none, "sudo systemctl stop ModemManager", CheckResult::warning},
        PortCase{"modem_manager_on_usb", kUsb, "CH340", {}, facts(true, false, false, true),
                 RS232_OpenFault::none, "is no ACM port", CheckResult::ok},
        PortCase{"another_port_is_the_reader", "/dev/ttyS0", nullptr, {kUsb}, std::nullopt,
                 RS232_OpenFault::none, "but /dev/ttyUSB0 does: try --port",
                 CheckResult::warning},
        PortCase{"busy", kUsb, "CH340", {}, std::nullopt, RS232_OpenFault::busy,
                 "held by another program", CheckResult::problem}),
    [](const testing::TestParamInfo<PortCase> &info) { return info.param.name; });

TEST(DoctorPortChecksWithoutSystemFacts, AreTheChipAlone) {
  const DoctorPort port{"\\\\.\\COM3", "CH340", {}, std::nullopt};
  const std::vector<DoctorCheck> checks = port_checks(port, true);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(check_line(checks.front()).rfind("OK: \\\\.\\COM3 is a CH340 adapter's", 0), 0u);
}

// With no port found for auto, the daemons that may have taken it are what is left to check.
TEST(DoctorSystemChecks, WithoutAPortAreTheDaemonsAlone) {
  SerialAccessFacts both = missing_device(true);
  // Both daemons are set to run, so two warnings are expected, and the checks below fix their
  // order, brltty first.
  both.modem_manager = true;
  const std::vector<DoctorCheck> checks = system_checks(DoctorPort{"", nullptr, {}, both}, false);
  ASSERT_EQ(checks.size(), 2u);
  for (const DoctorCheck &check : checks) EXPECT_EQ(check.result, CheckResult::warning);
  EXPECT_NE(checks[0].text.find("brltty"), std::string::npos);
  EXPECT_NE(checks[1].text.find("ModemManager"), std::string::npos);
}
