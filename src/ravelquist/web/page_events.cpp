#include "ravelquist/web/page_events.h"

#include <emscripten.h>

#include "host/host.h"
#include "host/host_clock.h"
#include "ravelquist/cli/progress_bar.h"

// What the page shows: web/app.js's showLine and showProgress. The bar's
// text comes with its bytes done and of how many (-1 when not known), for
// the page's progress bar.
EM_JS(void, page_show_line, (int header, const char *text), {
  Module.page.showLine(header !== 0, UTF8ToString(text));
});
EM_JS(void, page_show_progress, (const char *text, double done, double total), {
  Module.page.showProgress(UTF8ToString(text), done, total);
});
// web/writes.js's dialog: the job waits for its Yes (1) or No (0); Stop
// closes it too.
EM_ASYNC_JS(int, page_ask, (const char *asking, const char *warning), {
  return await Module.page.confirm(UTF8ToString(asking), UTF8ToString(warning));
});

namespace {

constexpr long long kRedrawMs = 100;

void show_progress(const std::string &text, long long done, std::optional<long long> total) {
  page_show_progress(text.c_str(), static_cast<double>(done),
                     total ? static_cast<double>(*total) : -1.0);
}

}  // namespace

void PageEvents::line(const JobLine &line) {
  page_show_line(line.kind == LineKind::header ? 1 : 0, line.text.c_str());
}

void PageEvents::transfer_started(std::optional<long long> total, const std::string &label) {
  total_ = total;
  label_ = label;
  done_ = 0;
  started_ms_ = monotonic_ms();
  drawn_ms_.reset();
  show_progress(progress_bar_line(0, total_, 0, std::nullopt, label_), 0, total_);
}

void PageEvents::transfer_progress(int, long long counted) {
  done_ += counted;
  const long long now = monotonic_ms();
  if (drawn_ms_ && now - *drawn_ms_ < kRedrawMs) return;
  drawn_ms_ = now;
  show_progress(progress_bar_line(done_, total_, now - started_ms_, std::nullopt, label_), done_,
                total_);
}

void PageEvents::transfer_finished() {
  const long long elapsed = monotonic_ms() - started_ms_;
  show_progress(progress_summary_line(done_, elapsed, std::nullopt, label_), done_, total_);
}

// As the console's prompt: an interrupt while it waits answers.
Answer PageEvents::confirm(const std::string &asking) {
  const bool yes = page_ask(asking.c_str(), kEraseWarning) != 0;
  if (interrupt_requested()) return Answer::interrupted;
  return yes ? Answer::yes : Answer::no;
}
