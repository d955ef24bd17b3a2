#include "ravelquist/cli/progress_bar.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/host_clock.h"

namespace {

ProgressStyle chosen_style = ProgressStyle::marks;
std::FILE *bar_output = nullptr;  // stdout unless set

std::FILE *bar_stream() { return bar_output != nullptr ? bar_output : stdout; }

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

// The widest a line may be on a terminal of `columns`: the last column
// stays free, since a line that fills it wraps on some terminals.
std::optional<size_t> room_on(std::optional<int> columns) {
  if (!columns) return std::nullopt;
  return *columns > 1 ? static_cast<size_t>(*columns - 1) : 0;
}

// The fields, left to right, that fit in `columns`, led by the `label` when
// there is one ("  Pass 2 of 2:"): it is the first field, so it counts in the
// width too.
std::string fitted(const std::string &label, std::vector<std::string> fields,
                   std::optional<int> columns) {
  if (!label.empty()) fields.insert(fields.begin(), "  " + label + ":");
  const std::optional<size_t> room = room_on(columns);
  std::string line;
  for (const std::string &field : fields) {
    if (room && line.size() + field.size() > *room) break;
    line += field;
  }
  if (line.empty() && !fields.empty()) line = fields[0].substr(0, room.value_or(std::string::npos));
  return line;
}

}  // namespace

void set_progress_style(ProgressStyle style, std::FILE *bar_stream) {
  chosen_style = style;
  bar_output = bar_stream;
}

std::string progress_bar_line(long long done, std::optional<long long> total, long long elapsed_ms,
                              std::optional<int> columns, const std::string &label) {
  std::vector<std::string> fields = {"  " + amount(done)};
  const bool measured = elapsed_ms > 0 && done > 0;
  if (total && *total > 0) {
    const long long percent = done >= *total ? 100 : done * 100 / *total;
    fields.push_back(" / " + amount(*total));
    fields.push_back("   " + std::to_string(percent) + "%");
    if (measured) {
      const long long left_bytes = done >= *total ? 0 : *total - done;
      const long long left_s = (left_bytes * elapsed_ms / done + 999) / 1000;
      fields.push_back("   " + rate(done, elapsed_ms));
      fields.push_back("   " + duration(left_s) + " left");
    }
  } else if (measured) {
    fields.push_back("   " + rate(done, elapsed_ms));
  }
  return fitted(label, std::move(fields), columns);
}

std::string progress_summary_line(long long done, long long elapsed_ms,
                                  std::optional<int> columns, const std::string &label) {
  std::vector<std::string> fields = {"  " + amount(done),
                                     " in " + duration((elapsed_ms + 500) / 1000)};
  if (elapsed_ms > 0) fields.push_back(", " + rate(done, elapsed_ms));
  return fitted(label, std::move(fields), columns);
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
  // Asked anew each time, so that the bar follows a resize.
  const std::optional<int> columns = terminal_columns(bar_stream());
  draw(progress_bar_line(counted_, total_, now - started_ms_, columns, label_), columns);
}

void TransferProgress::finish() {
  if (style_ != ProgressStyle::bar || !drawn_ms_) return;
  const std::optional<int> columns = terminal_columns(bar_stream());
  draw(progress_summary_line(counted_, monotonic_ms() - started_ms_, columns, label_), columns);
  std::FILE *out = bar_stream();
  // On a stream of its own the line is ended here; on standard output the
  // next line's own line feed ends it, as after the marks.
  if (out != stdout) std::fputc('\n', out);
  std::fflush(out);
}

void TransferProgress::draw(const std::string &line, std::optional<int> columns) {
  std::FILE *out = bar_stream();
  if (out != stdout) std::fflush(stdout);
  // The first drawing opens a line of its own; later ones go back to its
  // start and cover what was longer, as far as the terminal is wide now. One
  // write for it all: on Windows every write to the console or a pipe is a
  // system call.
  std::string text = (drawn_width_ == 0 ? "\n" : "\r") + line;
  const size_t covered = std::min(drawn_width_, room_on(columns).value_or(drawn_width_));
  if (line.size() < covered) text.append(covered - line.size(), ' ');
  if (line.size() > drawn_width_) drawn_width_ = line.size();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}
