#pragma once
// How transfers show their progress: the "#" and "32K" marks, a bar with the
// rate and the time left, or nothing. Chosen once at start; both transfers
// use it through TransferProgress.
#include <cstdio>
#include <optional>
#include <string>

#include "ravelquist/cli/progress.h"

enum class ProgressStyle { marks, bar, none };

// The style from here on; the bar draws on `bar_stream`.
void set_progress_style(ProgressStyle style, std::FILE *bar_stream);

// "  96 KiB / 128 KiB   75%   5.6 KiB/s   0:06 left" for `done` bytes of
// `total` after `elapsed_ms`; without a total, the bytes and the rate. The
// rate and the time left wait for a moment of measurement. A `label` leads
// the line as its first field: "  Pass 2 of 2:  96 KiB / 128 KiB ...". On a
// terminal of `columns`, the line leaves the last one free, so that it never
// wraps: the fields that do not fit go from the right, and a first one too
// wide is cut.
std::string progress_bar_line(long long done, std::optional<long long> total, long long elapsed_ms,
                              std::optional<int> columns = std::nullopt,
                              const std::string &label = "");

// The line a finished transfer leaves: "  128 KiB in 0:23, 5.6 KiB/s",
// labelled and fitted to `columns` as the bar is.
std::string progress_summary_line(long long done, long long elapsed_ms,
                                  std::optional<int> columns = std::nullopt,
                                  const std::string &label = "");

// One transfer's progress in the chosen style. The bar is redrawn in place
// at most ten times a second, on a line of its own, each time as wide as the
// terminal is then.
class TransferProgress {
 public:
  // `total`: what the bar counts toward, when it is known. A `label`
  // ("Pass 2 of 2") opens the marks' line and leads the bar's.
  explicit TransferProgress(std::optional<long long> total, std::string label = "");
  // One block: `marked` bytes count for the marks, `counted` for the bar.
  void block(int marked, long long counted);
  // Ends the transfer's display: the bar leaves its summary line.
  void finish();

 private:
  void draw(const std::string &line, std::optional<int> columns);

  ProgressStyle style_;
  std::optional<long long> total_;
  std::string label_;
  Progress marks_;
  long long counted_ = 0;
  long long started_ms_;
  std::optional<long long> drawn_ms_;
  size_t drawn_width_ = 0;
};
