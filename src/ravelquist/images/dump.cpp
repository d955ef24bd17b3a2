#include "ravelquist/images/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "host/files.h"
#include "host/host_clock.h"
#include "host/part_file.h"
#include "ravelquist/images/earlier_image.h"
#include "ravelquist/images/read_passes.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/verdict.h"
#include "ravelquist/link/dump_stream.h"

namespace {

// Why the last file operation failed, in the system's words, or that it
// gave none.
std::string last_error() {
  return errno != 0 ? std::strerror(errno) : "the system gave no reason";
}

// Keeps one line among the dump's findings, which the dump then tells in
// their order.
void say(DumpOutcome &outcome, const std::string &line) { outcome.findings.push_back(line); }

// The known-good lists' view of a ROM dump, hashed as its blocks arrive,
// and the hashes the outcome gives. Saves are not looked up: the lists hold
// ROMs.
class KnownGoodCheck {
 public:
  KnownGoodCheck(ImageKind kind, const std::vector<KnownGoodList> &lists)
      : lists_(kind == ImageKind::rom ? lists : no_lists_) {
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

// When the finished image cannot take the name it should have.
void kept_as_part(PartFile &part, const std::string &file_name, const std::string &error,
                  DumpOutcome &outcome) {
  part.keep();
  outcome.file = part.name();
  outcome.place = ImagePlace::part;
  outcome.file_failed = true;
  say(outcome, "Could not replace " + file_name + ": " + error + ". The new image is kept as " +
                   part.name() + ".");
}

// Gives a trusted image `file_name`. An earlier file there with other bytes
// is first moved to a dated name; nothing that another run puts there
// meanwhile is replaced.
void put_under_own_name(PartFile &part, const std::string &file_name, DumpOutcome &outcome) {
  for (;;) {
    std::string error;
    const std::optional<std::string> kept = keep_earlier_image(file_name, part.name(), error);
    if (kept) {
      outcome.kept_earlier_as = kept;
      say(outcome,
          "The earlier " + file_name + " holds other bytes, so it is kept as " + *kept + ".");
    } else if (!error.empty()) {
      part.keep();
      outcome.file = part.name();
      outcome.place = ImagePlace::part;
      outcome.file_failed = true;
      say(outcome, "Could not keep the earlier " + file_name + " under a dated name: " + error +
                       ". It is left as it was, and the new image is kept as " + part.name() +
                       ".");
      return;
    }
    // What is left there holds the same bytes, or is a link, which the
    // image takes the place of.
    const FileResult change =
        part.move_to(file_name, stands_at(file_name) ? Replacing::allowed : Replacing::never);
    if (change.outcome == FileResult::done) {
      outcome.file = file_name;
      outcome.place = ImagePlace::own_name;
      outcome.trusted = true;
      return;
    }
    if (change.outcome == FileResult::failed) {
      return kept_as_part(part, file_name, change.reason, outcome);
    }
  }
}

// Keeps what an untrusted dump received as "<name>.bad"; `line` begins the
// line that says so.
void keep_as_bad(PartFile &part, const std::string &name, std::string line,
                 DumpOutcome &outcome) {
  const std::string bad_name = name + ".bad";
  const FileResult change = part.move_to(bad_name, Replacing::allowed);
  if (change.outcome == FileResult::done) {
    outcome.file = bad_name;
    outcome.place = ImagePlace::bad;
    say(outcome, line + "what was received is in " + bad_name + ".");
  } else {
    part.keep();
    outcome.file = part.name();
    outcome.place = ImagePlace::part;
    outcome.file_failed = true;
    say(outcome, line + "what was received is in " + part.name() + ", since " + bad_name +
                     " could not be written: " + change.reason + ".");
  }
}

// Puts the finished part where `verdict` says it belongs.
void keep_image(PartFile &part, const std::string &file_name, const ImageVerdict &verdict,
                long long size, DumpOutcome &outcome) {
  if (verdict.trusted) return put_under_own_name(part, file_name, outcome);
  if (!stands_at(file_name)) {
    const FileResult change = part.move_to(file_name, Replacing::never);
    if (change.outcome == FileResult::done) {
      outcome.file = file_name;
      outcome.place = ImagePlace::own_name;
      return;
    }
    if (change.outcome == FileResult::failed) {
      return kept_as_part(part, file_name, change.reason, outcome);
    }
  }  // else another run put an image there meanwhile: this one goes beside it
  std::string line = "This dump can not be trusted, so the earlier " + file_name +
                     " is left as it was";
  if (size == 0) {
    say(outcome, line + ".");
    return;
  }
  keep_as_bad(part, file_name, line + "; ", outcome);
}

// The same for a dated copy of its own.
void keep_dated_copy(PartFile &part, const std::string &file_name, const LocalTime &when,
                     const ImageVerdict &verdict, long long size, DumpOutcome &outcome) {
  if (verdict.trusted) {
    std::string error;
    const std::string name = move_to_dated_name(
        [&](const std::string &to) { return part.move_to(to, Replacing::never); }, file_name,
        when, error);
    if (name.empty()) return kept_as_part(part, dated_name(file_name, when), error, outcome);
    outcome.file = name;
    outcome.place = ImagePlace::dated_copy;
    outcome.trusted = true;
    return;
  }
  if (size > 0) {
    keep_as_bad(part, dated_name(file_name, when), "This dump can not be trusted; ", outcome);
  }
}

// What the passes of a dump brought into its part.
struct StreamedImage {
  DumpStream stream;         // the last pass's
  bool capped = false;       // a pass stopped at 8 MiB
  long line_errors = 0;      // of all passes
  std::string write_error;   // why the part could not take the image
};

// The first step: every pass, the first into `part`, the others compared
// with it, each with its progress; the image's bytes are tallied in
// `outcome` and hashed by `check`.
StreamedImage stream_into_part(ReaderLine &line, JobEvents &events, const char *command,
                               std::optional<long long> announced, int passes, PartFile &part,
                               KnownGoodCheck &check, DumpOutcome &outcome) {
  ImageTally &tally = outcome.tally;
  PassComparison comparison(tally.bytes);
  StreamedImage streamed;
  const long long started_ms = monotonic_ms();
  for (int pass = 1; pass <= passes; ++pass) {
    events.transfer_started(outcome.expected_bytes,
                            passes == 1 ? "" : "Pass " + std::to_string(pass) + " of " +
                                                   std::to_string(passes));
    comparison.start_pass();
    streamed.stream =
        receive_dump(line, events, command, announced, [&](const ReceivedBlock &block) {
          const size_t count = static_cast<size_t>(block.count);
          events.transfer_progress(block.count, block.count);
          if (pass > 1) {
            comparison.add(block.bytes, block.count);
            return;
          }
          // After a failed write the stream is still read to its end, so that
          // none of it is mistaken for the answer to the next command.
          errno = 0;
          if (streamed.write_error.empty() &&
              std::fwrite(block.bytes, 1, count, part.stream()) != count) {
            streamed.write_error = last_error();
          }
          tally_block(tally, block.bytes, block.count);
          check.add(block);
        });
    events.transfer_finished();
    const DumpStream &stream = streamed.stream;
    streamed.capped = streamed.capped || stream.capped;
    streamed.line_errors += stream.line_errors;
    // A pass cut off by the reader or an interrupt is not compared.
    if (stream.end != JobEnd::done) break;
    if (pass > 1) comparison.end_pass();
    // Nothing to compare with an image that did not come, came in excess or
    // could not be kept.
    if (tally.size == 0 || streamed.capped || !streamed.write_error.empty()) break;
  }
  outcome.transfer_ms = monotonic_ms() - started_ms;
  outcome.bytes = tally.size;
  outcome.passes = comparison.agreement();
  if (streamed.write_error.empty()) streamed.write_error = part.flush().reason;
  return streamed;
}

// The second step: whether the image can be trusted, measured against the
// header, its passes, the line and the lists, with the findings that say
// why not. Empty when there is nothing to keep: a cartridge without save
// RAM sends nothing, and no empty file may pass for its save.
std::optional<ImageVerdict> judge_dump(ImageKind kind, const HeaderCodes &header,
                                       const StreamedImage &streamed, int passes,
                                       KnownGoodCheck &check, DumpOutcome &outcome) {
  const ImageTally &tally = outcome.tally;
  ImageVerdict verdict = judge_image(kind, tally, header);
  std::vector<std::string> &findings = verdict.findings;
  if (const auto differ = passes_finding(outcome.passes)) {
    findings.insert(findings.begin(), *differ);
    verdict.trusted = false;
  }
  if (streamed.capped) {
    findings.insert(findings.begin(),
                    "The reader sent more than 8 MiB, more than any cartridge holds, so the dump "
                    "was stopped.");
    verdict.trusted = false;
  }
  if (streamed.line_errors > 0) {
    findings.insert(findings.begin(), lost_on_the_line(streamed.line_errors));
    verdict.trusted = false;
  }
  if (streamed.stream.end != JobEnd::done) verdict.trusted = false;
  outcome.expected_bytes = verdict.expected_bytes;
  for (const std::string &finding : findings) say(outcome, finding);
  if (kind == ImageKind::save_ram) outcome.blank = verdict.blank;
  if (tally.size == 0 && announced_size(kind, header) == 0LL) return std::nullopt;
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
  return verdict;
}

// write_to_file's steps: the stream into the part, the judging, the keeping
// under the name; the findings are kept in `outcome` for it to tell.
JobEnd dump_and_keep(ReaderLine &line, JobEvents &events, const std::string &file_name,
                     const char *command, ImageKind kind, const HeaderCodes &header,
                     const std::vector<KnownGoodList> &known_good, DumpOutcome &outcome,
                     int passes, const std::optional<LocalTime> &dated_at) {
  const auto announced = announced_size(kind, header);
  outcome.expected_bytes = announced;
  const std::string name = dated_at ? dated_name(file_name, *dated_at) : file_name;
  PartFile part(name);
  const auto say_leftovers = [&] {
    for (const std::string &leftover : part.leftovers_removed()) {
      say(outcome, leftover_removed_line(leftover));
    }
  };
  if (part.stream() == nullptr) {
    say_leftovers();
    outcome.file_failed = true;
    say(outcome, "Can not create " + part.name() + ": " + part.made().reason +
                     ". Nothing was asked of the reader.");
    return JobEnd::done;
  }

  KnownGoodCheck check(kind, known_good);
  const StreamedImage streamed =
      stream_into_part(line, events, command, announced, passes, part, check, outcome);
  const JobEnd end = streamed.stream.end;
  say_leftovers();

  // Whatever is not kept below, the part's end removes.
  if (end == JobEnd::interrupted) {
    say(outcome, stands_at(name) ? "Interrupted: the dump was stopped and not saved; an earlier " +
                                       name + " is left as it was."
                                 : std::string("Interrupted: the dump was stopped and not saved."));
    return end;
  }
  if (end != JobEnd::done && outcome.bytes == 0) return end;  // nothing came
  if (!streamed.write_error.empty()) {
    outcome.file_failed = true;
    say(outcome, "Could not write " + name + ": " + streamed.write_error + ". The dump of " +
                     std::to_string(outcome.bytes) +
                     " bytes was not saved, and an earlier file of that name is left as it was.");
    return end;
  }

  const std::optional<ImageVerdict> verdict =
      judge_dump(kind, header, streamed, passes, check, outcome);
  if (!verdict) return end;
  if (dated_at) {
    keep_dated_copy(part, file_name, *dated_at, *verdict, outcome.bytes, outcome);
  } else {
    keep_image(part, file_name, *verdict, outcome.bytes, outcome);
  }
  return end;
}

}  // namespace

DumpOutcome write_to_file(ReaderLine &line, JobEvents &events, const std::string &file_name,
                          const char *command, ImageKind kind, const HeaderCodes &header,
                          const std::vector<KnownGoodList> &known_good, int passes,
                          const std::optional<LocalTime> &dated_at) {
  DumpOutcome outcome;
  outcome.end = dump_and_keep(line, events, file_name, command, kind, header, known_good, outcome,
                              passes, dated_at);
  for (const std::string &finding : outcome.findings) events.say(LineKind::finding, finding);
  return outcome;
}
