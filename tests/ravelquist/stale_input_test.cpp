/*
 * Checks how discard_stale_input empties the line before anything is asked of the reader. The fake
 * line keeps its own clock: a test resets it, plans arrivals, an interrupt or an unplugging at
 * given milliseconds, runs the call, then reads the end, the printed text and the time. The
 * expected times fit polls 100 ms apart. The reset must come first, as the fake's state is shared
 * by the tests.
 */
#include "ravelquist/link/stale_input.h"

#include <gtest/gtest.h>

#include "fake_line.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/link/reader_line.h"
#include "scratch.h"

namespace {

ConsoleEvents console;  // the jobs' lines, as the menu shows them
ReaderLine quiet_line;
const char *const long_wait_notice = "\nThe reader is still sending; waiting for it to go quiet...\n";
}

TEST(DiscardStaleInput, ReturnsAtOnceOnAQuietLine) {
  fake::reset();
  EXPECT_EQ(output_of([] { EXPECT_EQ(discard_stale_input(quiet_line, console), JobEnd::done); }), "");
  EXPECT_EQ(fake::now_ms(), 0);
}

TEST(DiscardStaleInput, WaitsUntilABurstHasEnded) {
  fake::reset();
  fake::arrive_at(0, "late bytes");
  fake::arrive_at(80, "more");
  EXPECT_EQ(output_of([] { discard_stale_input(quiet_line, console); }), "");
  EXPECT_EQ(fake::unread_bytes(), 0u);
  // The poll at 0 takes the first piece, the one at 100 takes what came at 80, and the one at 200
  // finds nothing and ends the wait.
  EXPECT_EQ(fake::now_ms(), 200);
}

TEST(DiscardStaleInput, SaysSoWhenTheReaderKeepsSending) {
  fake::reset();
  for (long long at = 0; at < 3000; at += 50) fake::arrive_at(at, "babble");
  EXPECT_EQ(output_of([] { discard_stale_input(quiet_line, console); }), long_wait_notice);
  EXPECT_EQ(fake::unread_bytes(), 0u);
  EXPECT_TRUE(fake::sent_text().empty());
}

TEST(DiscardStaleInput, GivesUpOnAReaderThatSendsFor10Seconds) {
  fake::reset();
  for (long long at = 0; at < 30000; at += 50) fake::arrive_at(at, "flood");
  JobEnd end = JobEnd::done;
  std::string printed = output_of([&] { end = discard_stale_input(quiet_line, console); });
  EXPECT_EQ(end, JobEnd::reader_floods);
  EXPECT_EQ(printed, std::string(long_wait_notice) +
                         "\nThe reader keeps sending and does not stop, so nothing was asked of "
                         "it. Unplug it, plug it back in and start Ravelquist again.\n");
  // The limit holds although bytes are still arriving, so a reader that never stops cannot hold
  // the program.
  EXPECT_EQ(fake::now_ms(), 10000);

  fake::reset();  // input that ends just short of that is waited out
  // The last piece comes at 9900 ms, which leaves just enough time to find the line quiet.
  for (long long at = 0; at < 9950; at += 50) fake::arrive_at(at, "burst");
  EXPECT_EQ(discard_stale_input(quiet_line, console), JobEnd::done);
}

TEST(DiscardStaleInput, StopsAtTheNextPollWhenCtrlCComes) {
  fake::reset();
  for (long long at = 0; at < 20000; at += 50) fake::arrive_at(at, "babble");
  fake::interrupt_at(450);
  EXPECT_EQ(output_of([] { EXPECT_EQ(discard_stale_input(quiet_line, console), JobEnd::interrupted); }), "");
  // The interrupt at 450 is noticed at the poll at 500, before the notice about waiting is due.
  EXPECT_EQ(fake::now_ms(), 500);
  EXPECT_EQ(fake::sent_text(), "");
}

TEST(DiscardStaleInput, StopsWhenThePortIsGone) {
  fake::reset();
  for (long long at = 0; at < 3000; at += 50) fake::arrive_at(at, "babble");
  fake::unplug_at(450);
  EXPECT_EQ(discard_stale_input(quiet_line, console), JobEnd::reader_gone);
  EXPECT_EQ(fake::now_ms(), 500);
}

// After a transfer that ended short, the rest of the reader's answer may
// come in pieces with gaps longer than a poll: the line must be quiet for a
// second, within the same 10 s and its lines.
TEST(DiscardStaleInput, WaitsForASettlingLineToBeQuietForASecond) {
  const struct {
    const char *what;
    long long gap_ms;  // pieces this far apart,
    long long until_ms;  // from 0 until here
    JobEnd end;
    long long ends_at_ms;
    bool told;
  } cases[] = {
      {"quiet already", 0, 0, JobEnd::done, 1000, false},
      {"pieces 250 ms apart", 250, 2000, JobEnd::done, 1800 + 1000, true},
      {"pieces 900 ms apart", 900, 3000, JobEnd::done, 2700 + 1000, true},
      {"pieces 250 ms apart for 30 s", 250, 30000, JobEnd::reader_floods, 10000, true},
  };
  for (const auto &c : cases) {
    fake::reset();
    // With 0 as its end the loop never runs, so the gap of 0 in the first case does no harm.
    for (long long at = 0; at < c.until_ms; at += c.gap_ms) fake::arrive_at(at, "rest");
    // A new line for each case, as a wait that ends well clears settling.
    ReaderLine line;
    line.settling = true;
    JobEnd end = JobEnd::done;
    const std::string printed = output_of([&] { end = discard_stale_input(line, console); });
    EXPECT_EQ(end, c.end) << c.what;
    EXPECT_EQ(fake::now_ms(), c.ends_at_ms) << c.what;
    EXPECT_EQ(printed.rfind(long_wait_notice, 0) == 0, c.told) << c.what << ": " << printed;
    // After a flood more bytes are still due, so an empty line is asked for only where the wait
    // ended well.
    if (c.end == JobEnd::done) {
      EXPECT_EQ(fake::unread_bytes(), 0u) << c.what;
      EXPECT_FALSE(line.settling) << c.what;
    }
  }
}
