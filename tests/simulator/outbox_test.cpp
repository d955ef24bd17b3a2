/*
 * Tests the arithmetic that turns elapsed time into bytes on a serial line, and the queue that
 * releases data by that clock. The caller pushes pieces, asks due() what may be written now,
 * reports through sent() what was written, and sleeps until next_due(). Time is passed in, so
 * nothing here waits.
 */
#include "simulator/outbox.h"

#include <gtest/gtest.h>

#include "simulator/pacing.h"

namespace sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A byte takes ten bits on the line with its start and stop bits, hence 57600 / 10 = 5760 bytes a
// second. A day is 86,400,000,000 microseconds, so the last check needs arithmetic wider than 32
// bits.
TEST(Pacing, CarriesTheLineRateOf57600Baud8N1) {
  EXPECT_EQ(bytes_due(microseconds(0)), 0u);
  EXPECT_EQ(bytes_due(microseconds(-5)), 0u);
  EXPECT_EQ(bytes_due(milliseconds(100)), 576u);
  EXPECT_EQ(bytes_due(std::chrono::seconds(1)), 5760u);
  EXPECT_EQ(bytes_due(std::chrono::hours(24)), 24u * 3600u * 5760u);
}

// The time must be rounded up: one byte takes 173.6 microseconds, so it is due at 174 and not yet
// at 173.
TEST(Pacing, TimeForIsTheFirstMomentTheBytesAreDue) {
  for (std::uint64_t bytes : {1u, 2u, 23u, 24u, 576u, 5759u, 5760u, 1000001u}) {
    microseconds when = time_for(bytes);
    EXPECT_GE(bytes_due(when), bytes) << bytes;
    EXPECT_LT(bytes_due(when - microseconds(1)), bytes) << bytes;
  }
}

const Clock::time_point t0{};

TEST(Outbox, UnpacedPieceIsDueWholeAndEndsWithItsNote) {
  Outbox box;
  // A piece holds its bytes, the silence before them, whether they are paced, and a note that
  // sent() returns once the last byte has gone.
  box.push({Bytes{1, 2, 3, 4}, milliseconds(0), false, "done"}, t0);
  ASSERT_EQ(box.due(t0).size, 4u);
  EXPECT_FALSE(box.next_due(t0));  // waiting on the pty, not on the clock
  EXPECT_FALSE(box.sent(3, t0));
  Span rest = box.due(t0);
  ASSERT_EQ(rest.size, 1u);
  EXPECT_EQ(rest.data[0], 4);
  EXPECT_EQ(box.sent(1, t0), std::optional<std::string>("done"));
  EXPECT_TRUE(box.idle());
}

TEST(Outbox, SilenceCountsFromWhenThePieceBeforeWentOut) {
  Outbox box;
  box.push({Bytes{1}, milliseconds(10), false, {}}, t0);
  box.push({Bytes{2}, milliseconds(150), false, {}}, t0);
  EXPECT_EQ(box.due(t0 + milliseconds(9)).size, 0u);
  EXPECT_EQ(box.next_due(t0), t0 + milliseconds(10));
  const auto out = t0 + milliseconds(40);  // the pty took it late
  ASSERT_EQ(box.due(out).size, 1u);
  box.sent(1, out);
  // The 150 ms run from the late write at 40 ms, so the second piece is due at 190 ms, not at 160.
  EXPECT_EQ(box.due(out + milliseconds(149)).size, 0u);
  EXPECT_EQ(box.next_due(out), out + milliseconds(150));
  EXPECT_EQ(box.due(out + milliseconds(150)).size, 1u);
}

TEST(Outbox, PacedPieceFollowsTheClockAndCatchesUpAfterABlockedPty) {
  Outbox box;
  box.push({Bytes(10000, 7), milliseconds(0), true, "paced"}, t0);
  EXPECT_EQ(box.due(t0).size, 0u);
  std::optional<Clock::time_point> wake = box.next_due(t0);
  ASSERT_TRUE(wake);
  EXPECT_GT(*wake, t0);
  EXPECT_LE(*wake, t0 + milliseconds(5));
  EXPECT_GE(box.due(*wake).size, 1u);

  EXPECT_EQ(box.due(t0 + milliseconds(100)).size, 576u);
  box.sent(576, t0 + milliseconds(100));
  EXPECT_EQ(box.due(t0 + milliseconds(100)).size, 0u);
  // Due bytes are counted from the start of the piece, less those already sent: 1728 at 300 ms
  // leaves 1152. After 5 s the line could have carried 28800, but the piece's length caps the
  // amount.
  EXPECT_EQ(box.due(t0 + milliseconds(300)).size, 1728u - 576u);
  EXPECT_EQ(box.due(t0 + std::chrono::seconds(5)).size, 10000u - 576u);
}

TEST(Outbox, IgnoresEmptyPieces) {
  Outbox box;
  box.push({Bytes{}, milliseconds(0), false, "never"}, t0);
  EXPECT_TRUE(box.idle());
  EXPECT_FALSE(box.next_due(t0));
}

}  // namespace
}  // namespace sim
