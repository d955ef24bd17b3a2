#include "ravelquist/link/stale_input.h"

#include <gtest/gtest.h>

#include "fake_line.h"
#include "ravelquist/link/reader_line.h"
#include "scratch.h"

namespace {
ReaderLine quiet_line;
const char *const long_wait_notice = "\nThe reader is still sending; waiting for it to go quiet...\n";
}

TEST(DiscardStaleInput, ReturnsAtOnceOnAQuietLine) {
  fake::reset();
  EXPECT_EQ(output_of([] { EXPECT_EQ(discard_stale_input(quiet_line), JobEnd::done); }), "");
  EXPECT_EQ(fake::now_ms(), 0);
}

TEST(DiscardStaleInput, WaitsUntilABurstHasEnded) {
  fake::reset();
  fake::arrive_at(0, "late bytes");
  fake::arrive_at(80, "more");
  EXPECT_EQ(output_of([] { discard_stale_input(quiet_line); }), "");
  EXPECT_EQ(fake::unread_bytes(), 0u);
  EXPECT_EQ(fake::now_ms(), 200);
}

TEST(DiscardStaleInput, SaysSoWhenTheReaderKeepsSending) {
  fake::reset();
  for (long long at = 0; at < 3000; at += 50) fake::arrive_at(at, "babble");
  EXPECT_EQ(output_of([] { discard_stale_input(quiet_line); }), long_wait_notice);
  EXPECT_EQ(fake::unread_bytes(), 0u);
  EXPECT_TRUE(fake::sent_text().empty());
}

TEST(DiscardStaleInput, GivesUpOnAReaderThatSendsFor10Seconds) {
  fake::reset();
  for (long long at = 0; at < 30000; at += 50) fake::arrive_at(at, "flood");
  JobEnd end = JobEnd::done;
  std::string printed = output_of([&] { end = discard_stale_input(quiet_line); });
  EXPECT_EQ(end, JobEnd::reader_floods);
  EXPECT_EQ(printed, std::string(long_wait_notice) +
                         "\nThe reader keeps sending and does not stop, so nothing was asked of "
                         "it. Unplug it, plug it back in and start Ravelquist again.\n");
  EXPECT_EQ(fake::now_ms(), 10000);

  fake::reset();  // input that ends just short of that is waited out
  for (long long at = 0; at < 9950; at += 50) fake::arrive_at(at, "burst");
  EXPECT_EQ(discard_stale_input(quiet_line), JobEnd::done);
}

TEST(DiscardStaleInput, StopsAtTheNextPollWhenCtrlCComes) {
  fake::reset();
  for (long long at = 0; at < 20000; at += 50) fake::arrive_at(at, "babble");
  fake::interrupt_at(450);
  EXPECT_EQ(output_of([] { EXPECT_EQ(discard_stale_input(quiet_line), JobEnd::interrupted); }), "");
  EXPECT_EQ(fake::now_ms(), 500);
  EXPECT_EQ(fake::sent_text(), "");
}

TEST(DiscardStaleInput, StopsWhenThePortIsGone) {
  fake::reset();
  for (long long at = 0; at < 3000; at += 50) fake::arrive_at(at, "babble");
  fake::unplug_at(450);
  EXPECT_EQ(discard_stale_input(quiet_line), JobEnd::reader_gone);
  EXPECT_EQ(fake::now_ms(), 500);
}
