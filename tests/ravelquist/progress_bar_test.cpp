#include "ravelquist/cli/progress_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_line.h"
#include "host/host.h"
#include "scratch.h"
#include "this_system.h"

namespace {

struct BarCase {
  long long done;
  std::optional<long long> total;
  long long elapsed_ms;
  const char *line;
};

}  // namespace

TEST(ProgressBarLine, ShowsSizeShareRateAndTimeLeft) {
  const BarCase cases[] = {
      {98304, 131072, 17143, "  96 KiB / 128 KiB   75%   5.6 KiB/s   0:06 left"},
      {0, 131072, 0, "  0 B / 128 KiB   0%"},         // nothing measured yet
      {4095, 131072, 0, "  3 KiB / 128 KiB   3%"},     // no time gone: no rate
      {131072, 131072, 22756, "  128 KiB / 128 KiB   100%   5.6 KiB/s   0:00 left"},
      {140000, 131072, 22756, "  136 KiB / 128 KiB   100%   6.0 KiB/s   0:00 left"},  // beyond
      {512, 512, 100, "  512 B / 512 B   100%   5.0 KiB/s   0:00 left"},
      {98304, std::nullopt, 17143, "  96 KiB   5.6 KiB/s"},  // size not known
      {98304, 0, 17143, "  96 KiB   5.6 KiB/s"},             // nor announced
      {1048576, 8388608, 182044, "  1024 KiB / 8192 KiB   12%   5.6 KiB/s   21:15 left"},
      {1048576, 83886080, 182044, "  1024 KiB / 81920 KiB   1%   5.6 KiB/s   3:59:42 left"},
  };
  for (const BarCase &c : cases) {
    EXPECT_EQ(progress_bar_line(c.done, c.total, c.elapsed_ms), c.line) << c.done;
  }
  EXPECT_EQ(progress_summary_line(131072, 22756), "  128 KiB in 0:23, 5.6 KiB/s");
  EXPECT_EQ(progress_summary_line(0, 0), "  0 B in 0:00");
}

// On a terminal narrower than the line, the fields that do not fit go from
// the right, and the last column stays free: a line that fills it wraps. A
// pass's label is the first field, and counts in the width as the others do.
TEST(ProgressBarLine, FitsTheTerminalByDroppingFieldsFromTheRight) {
  const struct {
    std::optional<int> columns;
    const char *label;
    const char *line;
  } cases[] = {
      {80, "", "  96 KiB / 128 KiB   75%   5.6 KiB/s   0:06 left"},
      {49, "", "  96 KiB / 128 KiB   75%   5.6 KiB/s   0:06 left"},  // 48 of them
      {48, "", "  96 KiB / 128 KiB   75%   5.6 KiB/s"},
      {30, "", "  96 KiB / 128 KiB   75%"},
      {20, "", "  96 KiB / 128 KiB"},
      {10, "", "  96 KiB"},
      {5, "", "  96"},  // even the first field is too wide
      {1, "", ""},
      {std::nullopt, "Pass 2 of 2", "  Pass 2 of 2:  96 KiB / 128 KiB   75%   5.6 KiB/s   0:06 left"},
      {63, "Pass 2 of 2", "  Pass 2 of 2:  96 KiB / 128 KiB   75%   5.6 KiB/s   0:06 left"},
      {62, "Pass 2 of 2", "  Pass 2 of 2:  96 KiB / 128 KiB   75%   5.6 KiB/s"},
      {48, "Pass 2 of 2", "  Pass 2 of 2:  96 KiB / 128 KiB   75%"},
      {30, "Pass 2 of 2", "  Pass 2 of 2:  96 KiB"},
      {20, "Pass 2 of 2", "  Pass 2 of 2:"},
      {10, "Pass 3 of 3", "  Pass 3 "},  // the label itself is too wide
  };
  for (const auto &c : cases) {
    EXPECT_EQ(progress_bar_line(98304, 131072, 17143, c.columns, c.label), c.line)
        << c.columns.value_or(0) << " " << c.label;
  }
  EXPECT_EQ(progress_summary_line(131072, 22756, 20), "  128 KiB in 0:23");
  EXPECT_EQ(progress_summary_line(131072, 22756, std::nullopt, "Pass 2 of 2"),
            "  Pass 2 of 2:  128 KiB in 0:23, 5.6 KiB/s");
  EXPECT_EQ(progress_summary_line(131072, 22756, 30, "Pass 2 of 2"), "  Pass 2 of 2:  128 KiB");
}

class TransferProgressTest : public testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { set_progress_style(ProgressStyle::marks, nullptr); }
};

// Blocks every 20 ms: the bar is drawn for the first, then at most every
// 100 ms, each time over the last, and leaves the summary.
TEST_F(TransferProgressTest, BarRedrawsInPlaceAtMostTenTimesASecond) {
  set_progress_style(ProgressStyle::bar, stdout);
  const std::string shown = output_of([] {
    TransferProgress progress(20 * 1024);
    for (int block = 0; block < 20; ++block) {
      delay_ms(20);
      progress.block(1024, 1024);
    }
    progress.finish();
  });
  EXPECT_EQ(shown.rfind("\n", 0), 0u) << shown;  // a line of its own
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
  // At 20, 120, 220, 320 ms, and the summary at 400 ms.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 4) << shown;
  EXPECT_NE(shown.find("\r  16 KiB / 20 KiB   80%   50.0 KiB/s   0:01 left"), std::string::npos)
      << shown;
  EXPECT_EQ(shown.substr(shown.rfind('\r')), "\r  20 KiB in 0:00, 50.0 KiB/s" +
                                                 std::string(48 - 28, ' '))  // over the widest
      << shown;
}

TEST_F(TransferProgressTest, MarksAndNoneShowWhatTheyAreMeantTo) {
  auto run = [] {
    TransferProgress progress(std::nullopt);
    progress.block(32768, 64);
    progress.block(1, 64);
    progress.finish();
  };
  set_progress_style(ProgressStyle::marks, stdout);
  EXPECT_EQ(output_of(run), "#32K#");  // the bytes received count, not those sent
  set_progress_style(ProgressStyle::none, stdout);
  EXPECT_EQ(output_of(run), "");
}

TEST_F(TransferProgressTest, NothingTransferredDrawsNothing) {
  set_progress_style(ProgressStyle::bar, stdout);
  EXPECT_EQ(output_of([] { TransferProgress(100).finish(); }), "");
}

namespace {

// Each drawing of the bar on `terminal` since the last look: what follows
// one "\r" or "\n" up to the next.
std::vector<std::string> drawings(Terminal &terminal) {
  const std::string shown = terminal.shown();
  std::vector<std::string> lines;
  for (size_t start = 0; start < shown.size();) {
    const size_t end = shown.find_first_of("\r\n", start + 1);
    lines.push_back(shown.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = end == std::string::npos ? shown.size() : end;
  }
  return lines;
}

}  // namespace

// The width is asked at every drawing: after the terminal narrows, no
// drawing, its cover for a longer one included, reaches its last column.
TEST_F(TransferProgressTest, BarFollowsTheTerminalAsItNarrows) {
  if (!kMakesTerminals) GTEST_SKIP() << kNotOnThisSystem;
  Terminal terminal(80);
  set_progress_style(ProgressStyle::bar, terminal.screen());
  TransferProgress progress(20 * 1024);
  for (int block = 0; block < 10; ++block) {
    delay_ms(100);
    progress.block(1024, 1024);
  }
  const std::vector<std::string> wide = drawings(terminal);
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(wide.back(), "  10 KiB / 20 KiB   50%   10.0 KiB/s   0:01 left");

  terminal.resize(20);
  for (int block = 0; block < 10; ++block) {
    delay_ms(100);
    progress.block(1024, 1024);
  }
  progress.finish();
  const std::vector<std::string> narrow = drawings(terminal);
  ASSERT_GE(narrow.size(), 2u);
  for (const std::string &drawing : narrow) EXPECT_LE(drawing.size(), 19u) << drawing;
  EXPECT_EQ(narrow[narrow.size() - 2], "  20 KiB in 0:02   ");  // the summary and its cover
  EXPECT_EQ(narrow.back(), "");                                 // the line it ends with
}

// A pass's bar keeps its label through a resize, and the label counts in the
// width: no drawing of it reaches the last column either.
TEST_F(TransferProgressTest, LabelledBarFitsTheTerminalToo) {
  if (!kMakesTerminals) GTEST_SKIP() << kNotOnThisSystem;
  Terminal terminal(80);
  set_progress_style(ProgressStyle::bar, terminal.screen());
  TransferProgress progress(20 * 1024, "Pass 2 of 2");
  for (int block = 0; block < 20; ++block) {
    if (block == 10) terminal.resize(30);
    delay_ms(100);
    progress.block(1024, 1024);
  }
  progress.finish();
  const std::vector<std::string> drawn = drawings(terminal);
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[9], "  Pass 2 of 2:  10 KiB / 20 KiB   50%   10.0 KiB/s   0:01 left");
  for (size_t at = 10; at < drawn.size(); ++at) EXPECT_LE(drawn[at].size(), 29u) << drawn[at];
  // The summary, without its time, and its cover.
  EXPECT_EQ(drawn[drawn.size() - 2], "  Pass 2 of 2:  20 KiB" + std::string(7, ' '));
}
