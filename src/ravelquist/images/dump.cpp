#include "ravelquist/images/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "host/files.h"
#include "host/host_clock.h"
#include "ravelquist/images/earlier_image.h"
#include "ravelquist/images/read_passes.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/verdict.h"
#include "ravelquist/link/dump_stream.h"
#include "ravelquist/progress_bar.h"

namespace {

// Why the last file operation failed, in the system's words.
std::string last_error() { return std::strerror(errno != 0 ? errno : EIO); }

// Moves a finished image to `to`, over any file there; empty or the reason.
std::string move_file(const std::string &from, const std::string &to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return error ? error.message() : std::string();
}

bool file_exists(const std::string &name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

// Prints one line after the progress and keeps it among the dump's findings.
void say(DumpOutcome &outcome, const std::string &line) {
  std::printf("\n%s", line.c_str());
  outcome.findings.push_back(line);
}

// The known-good lists' view of a ROM dump, hashed as its blocks arrive;
// also the hashes a caller asked for. Saves are not looked up: the lists
// hold ROMs.
class KnownGoodCheck {
 public:
  KnownGoodCheck(ImageKind kind, const std::vector<KnownGoodList> &lists, bool hashes_wanted)
      : lists_(kind == ImageKind::rom ? lists : no_lists_) {
    if (lists_.empty() && !hashes_wanted) return;
    try {
      hash_.emplace();
    } catch (const std::runtime_error &error) {
      failure_ = error.what();
    }
  }

  void add(const ReceivedBlock &block) {
    if (hash_) hash_->add(block.bytes, static_cast<size_t>(block.count));
  }

  // The hashes of everything added; empty when libgcrypt refused them.
  std::optional<DumpDigest> finish() {
    if (hash_) digest_ = hash_->finish();
    hash_.reset();
    return digest_;
  }

  // The line for a dump that the header's checks let through, if any.
  void report(DumpOutcome &outcome) {
    if (lists_.empty()) return;
    if (!failure_.empty()) {
      say(outcome, "The dump was not checked against the known-good lists (" + failure_ + ").");
    } else if (digest_) {
      outcome.known_good = known_good_match(lists_, *digest_);
      say(outcome, known_good_line(*outcome.known_good, *digest_));
    }
  }

 private:
  static inline const std::vector<KnownGoodList> no_lists_{};
  const std::vector<KnownGoodList> &lists_;
  std::optional<DumpDigest> digest_;
  std::optional<DumpHash> hash_;
  std::string failure_;
};

std::string lost_on_the_line(long errors) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Bytes were lost on the line (the port reported %ld overrun, framing or parity "
                "error%s), so this image can not be trusted.",
                errors, errors == 1 ? "" : "s");
  return text;
}

// Puts the finished "<file_name>.part" where `verdict` says it belongs.
// An earlier file with other bytes is first moved to a dated name.
void keep_image(const std::string &partial_name, const std::string &file_name,
                const ImageVerdict &verdict, long long size, DumpOutcome &outcome) {
  if (verdict.trusted || !file_exists(file_name)) {
    std::string error;
    if (verdict.trusted) {
      outcome.kept_earlier_as = keep_earlier_image(file_name, partial_name, error);
    }
    if (outcome.kept_earlier_as) {
      say(outcome, "The earlier " + file_name + " holds other bytes, so it is kept as " +
                       *outcome.kept_earlier_as + ".");
    } else if (!error.empty()) {
      outcome.file = partial_name;
      say(outcome, "Could not keep the earlier " + file_name + " under a dated name: " + error +
                       ". It is left as it was, and the new image is kept as " + partial_name +
                       ".");
      return;
    }
    error = move_file(partial_name, file_name);
    outcome.file = error.empty() ? file_name : partial_name;
    outcome.trusted = verdict.trusted && error.empty();
    if (!error.empty()) {
      say(outcome, "Could not replace " + file_name + ": " + error + ". The new image is kept as " +
                       partial_name + ".");
    }
    return;
  }
  std::string line = "This dump can not be trusted, so the earlier " + file_name +
                     " is left as it was";
  if (size == 0) {
    std::remove(partial_name.c_str());
    say(outcome, line + ".");
    return;
  }
  const std::string bad_name = file_name + ".bad";
  std::string error = move_file(partial_name, bad_name);
  outcome.file = error.empty() ? bad_name : partial_name;
  if (error.empty()) {
    say(outcome, line + "; what was received is in " + bad_name + ".");
  } else {
    say(outcome, line + "; what was received is in " + partial_name + ", since " + bad_name +
                     " could not be written: " + error + ".");
  }
}

}  // namespace

JobEnd write_to_file(ReaderLine &line, const std::string &file_name, const char *command,
                     ImageKind kind, const HeaderCodes &header,
                     const std::vector<KnownGoodList> &known_good, DumpOutcome *wanted,
                     int passes) {
  DumpOutcome local;
  DumpOutcome &outcome = wanted != nullptr ? *wanted : local;
  outcome = DumpOutcome{};
  const auto announced = announced_size(kind, header);
  outcome.expected_bytes = announced;
  std::fflush(stdout);
  const std::string partial_name = file_name + ".part";
  std::string create_error;
  std::FILE *image = create_own_file(partial_name, create_error);
  if (image == nullptr) {
    say(outcome, "Can not create " + partial_name + ": " + create_error +
                     ". Nothing was asked of the reader.");
    return JobEnd::done;
  }

  ImageTally &tally = outcome.tally;
  KnownGoodCheck check(kind, known_good, wanted != nullptr);
  PassComparison comparison(tally.bytes);
  std::string write_error;
  DumpStream stream;
  bool capped = false;
  long line_errors = 0;
  const long long started_ms = monotonic_ms();
  for (int pass = 1; pass <= passes; ++pass) {
    TransferProgress progress(outcome.expected_bytes,
                              passes == 1 ? "" : "Pass " + std::to_string(pass) + " of " +
                                                     std::to_string(passes));
    comparison.start_pass();
    stream = receive_dump(line, command, announced, [&](const ReceivedBlock &block) {
      const size_t count = static_cast<size_t>(block.count);
      progress.block(block.count, block.count);
      if (pass > 1) {
        comparison.add(block.bytes, block.count);
        return;
      }
      // After a failed write the stream is still read to its end, so that
      // none of it is mistaken for the answer to the next command.
      errno = 0;
      if (write_error.empty() && std::fwrite(block.bytes, 1, count, image) != count) {
        write_error = last_error();
      }
      tally_block(tally, block.bytes, block.count);
      check.add(block);
    });
    progress.finish();
    capped = capped || stream.capped;
    line_errors += stream.line_errors;
    // A pass cut off by the reader or an interrupt is not compared.
    if (stream.end != JobEnd::done) break;
    if (pass > 1) comparison.end_pass();
    // Nothing to compare with an image that did not come, came in excess or
    // could not be kept.
    if (tally.size == 0 || capped || !write_error.empty()) break;
  }
  outcome.transfer_ms = monotonic_ms() - started_ms;
  outcome.bytes = tally.size;
  outcome.passes = comparison.agreement();
  errno = 0;
  if (std::fclose(image) != 0 && write_error.empty()) write_error = last_error();

  if (stream.end == JobEnd::interrupted) {
    std::remove(partial_name.c_str());
    say(outcome, "Interrupted: the dump was stopped and not saved; an earlier " + file_name +
                     " is left as it was.");
    return stream.end;
  }
  if (stream.end != JobEnd::done && tally.size == 0) {
    std::remove(partial_name.c_str());  // nothing came before the line failed
    return stream.end;
  }
  if (!write_error.empty()) {
    std::remove(partial_name.c_str());
    say(outcome, "Could not write " + file_name + ": " + write_error + ". The dump of " +
                     std::to_string(tally.size) +
                     " bytes was not saved, and an earlier file of that name is left as it was.");
    return stream.end;
  }

  ImageVerdict verdict = judge_image(kind, tally, header);
  std::vector<std::string> &findings = verdict.findings;
  if (const auto differ = passes_finding(outcome.passes)) {
    findings.insert(findings.begin(), *differ);
    verdict.trusted = false;
  }
  if (capped) {
    findings.insert(findings.begin(),
                    "The reader sent more than 8 MiB, more than any cartridge holds, so the dump "
                    "was stopped.");
    verdict.trusted = false;
  }
  if (line_errors > 0) {
    findings.insert(findings.begin(), lost_on_the_line(line_errors));
    verdict.trusted = false;
  }
  if (stream.end != JobEnd::done) verdict.trusted = false;
  for (const std::string &finding : findings) say(outcome, finding);
  if (kind == ImageKind::save_ram) outcome.blank = verdict.blank;
  outcome.digest = check.finish();
  if (verdict.trusted) {
    check.report(outcome);
    const std::optional<KnownGoodMatch> &match = outcome.known_good;
    if (verdict.needs_verification) {
      verdict.trusted = match && match->verdict == KnownGoodVerdict::verified;
    }
    if (match && match->verdict == KnownGoodVerdict::not_listed && passes == 1) {
      say(outcome, "Dump it with --passes 2 to tell the two apart: two reads that agree rule out "
                   "a loose contact.");
    }
  }
  keep_image(partial_name, file_name, verdict, tally.size, outcome);
  return stream.end;
}
