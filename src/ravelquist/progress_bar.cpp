#include "ravelquist/progress_bar.h"

#include <utility>

#include "host/host_clock.h"

namespace {

ProgressStyle chosen_style = ProgressStyle::marks;
std::FILE *bar_output = nullptr;  // stdout unless set

constexpr long long REDRAW_MS = 100;

std::string amount(long long bytes) {
  return bytes < 1024 ? std::to_string(bytes) + " B" : std::to_string(bytes / 1024) + " KiB";
}

std::string rate(long long bytes, long long elapsed_ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KiB/s", bytes * 1000.0 / 1024 / elapsed_ms);
  return text;
}

std::string duration(long long seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

void set_progress_style(ProgressStyle style, std::FILE *bar_stream) {
  chosen_style = style;
  bar_output = bar_stream;
}

std::string progress_bar_line(long long done, std::optional<long long> total,
                              long long elapsed_ms) {
  std::string line = "  " + amount(done);
  const bool measured = elapsed_ms > 0 && done > 0;
  if (total && *total > 0) {
    const long long percent = done >= *total ? 100 : done * 100 / *total;
    line += " / " + amount(*total) + "   " + std::to_string(percent) + "%";
    if (measured) {
      const long long left_bytes = done >= *total ? 0 : *total - done;
      const long long left_s = (left_bytes * elapsed_ms / done + 999) / 1000;
      line += "   " + rate(done, elapsed_ms) + "   " + duration(left_s) + " left";
    }
  } else if (measured) {
    line += "   " + rate(done, elapsed_ms);
  }
  return line;
}

std::string progress_summary_line(long long done, long long elapsed_ms) {
  std::string line = "  " + amount(done) + " in " + duration((elapsed_ms + 500) / 1000);
  if (elapsed_ms > 0) line += ", " + rate(done, elapsed_ms);
  return line;
}

TransferProgress::TransferProgress(std::optional<long long> total, std::string label)
    : style_(chosen_style), total_(total), label_(std::move(label)), started_ms_(monotonic_ms()) {
  if (style_ == ProgressStyle::marks && !label_.empty()) {
    std::printf("\n%s: ", label_.c_str());
    std::fflush(stdout);
  }
}

void TransferProgress::block(int marked, long long counted) {
  if (style_ == ProgressStyle::marks) show_progress(marks_, marked);
  if (style_ != ProgressStyle::bar) return;
  counted_ += counted;
  const long long now = monotonic_ms();
  if (drawn_ms_ && now - *drawn_ms_ < REDRAW_MS) return;
  drawn_ms_ = now;
  draw(progress_bar_line(counted_, total_, now - started_ms_));
}

void TransferProgress::finish() {
  if (style_ != ProgressStyle::bar || !drawn_ms_) return;
  draw(progress_summary_line(counted_, monotonic_ms() - started_ms_));
  std::FILE *out = bar_output != nullptr ? bar_output : stdout;
  // On a stream of its own the line is ended here; on standard output the
  // next line's own line feed ends it, as after the marks.
  if (out != stdout) std::fputc('\n', out);
  std::fflush(out);
}

void TransferProgress::draw(const std::string &unlabelled) {
  const std::string line = label_.empty() ? unlabelled : "  " + label_ + ":" + unlabelled;
  std::FILE *out = bar_output != nullptr ? bar_output : stdout;
  if (out != stdout) std::fflush(stdout);
  // The first drawing opens a line of its own; later ones go back to its
  // start and cover what was longer. One write for it all: on Windows every
  // write to the console or a pipe is a system call.
  std::string text = (drawn_width_ == 0 ? "\n" : "\r") + line;
  if (line.size() < drawn_width_) text.append(drawn_width_ - line.size(), ' ');
  if (line.size() > drawn_width_) drawn_width_ = line.size();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}
