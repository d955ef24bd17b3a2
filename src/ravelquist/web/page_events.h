// The page's face of the jobs' sink: the console's lines and its bar's
// text, without the places the console gives them on a terminal.
#pragma once

#include <optional>
#include <string>

#include "ravelquist/link/job_events.h"

class PageEvents final : public JobEvents {
 public:
  void line(const JobLine &line) override;
  void transfer_started(std::optional<long long> total, const std::string &label) override;
  void transfer_progress(int, long long counted) override;
  void transfer_finished() override;
  Answer confirm(const std::string &question) override;

 private:
  std::optional<long long> total_;
  std::string label_;
  long long done_ = 0;
  long long started_ms_ = 0;
  std::optional<long long> drawn_ms_;
};
