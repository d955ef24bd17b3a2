#include "ravelquist/images/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "host/files.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/verdict.h"
#include "ravelquist/link/dump_stream.h"
#include "ravelquist/progress.h"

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

// The known-good lists' view of a ROM dump, hashed as its blocks arrive.
// Saves are not looked up: the lists hold ROMs.
class KnownGoodCheck {
 public:
  KnownGoodCheck(ImageKind kind, const std::vector<KnownGoodList> &lists) : lists_(lists) {
    if (kind != ImageKind::rom || lists.empty()) return;
    try {
      hash_.emplace();
    } catch (const std::runtime_error &error) {
      failure_ = error.what();
    }
  }

  void add(const ReceivedBlock &block) {
    if (hash_) hash_->add(block.bytes, static_cast<size_t>(block.count));
  }

  // The line for a dump that the header's checks let through, if any.
  void report() {
    if (!failure_.empty()) {
      std::printf("\nThe dump was not checked against the known-good lists (%s).",
                  failure_.c_str());
    } else if (hash_) {
      const auto line = known_good_verdict(lists_, hash_->finish());
      if (line) std::printf("\n%s", line->c_str());
    }
  }

 private:
  const std::vector<KnownGoodList> &lists_;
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
void keep_image(const std::string &partial_name, const std::string &file_name,
                const ImageVerdict &verdict, long long size) {
  if (verdict.trusted || !file_exists(file_name)) {
    std::string error = move_file(partial_name, file_name);
    if (!error.empty()) {
      std::printf("\nCould not replace %s: %s. The new image is kept as %s.", file_name.c_str(),
                  error.c_str(), partial_name.c_str());
    }
    return;
  }
  std::printf("\nThis dump can not be trusted, so the earlier %s is left as it was",
              file_name.c_str());
  if (size == 0) {
    std::remove(partial_name.c_str());
    std::printf(".");
    return;
  }
  const std::string bad_name = file_name + ".bad";
  std::string error = move_file(partial_name, bad_name);
  if (error.empty()) {
    std::printf("; what was received is in %s.", bad_name.c_str());
  } else {
    std::printf("; what was received is in %s, since %s could not be written: %s.",
                partial_name.c_str(), bad_name.c_str(), error.c_str());
  }
}

}  // namespace

JobEnd write_to_file(ReaderLine &line, const std::string &file_name, const char *command,
                     ImageKind kind, const HeaderCodes &header,
                     const std::vector<KnownGoodList> &known_good) {
  std::fflush(stdout);
  const std::string partial_name = file_name + ".part";
  std::string create_error;
  std::FILE *image = create_own_file(partial_name, create_error);
  if (image == nullptr) {
    std::printf("\nCan not create %s: %s. Nothing was asked of the reader.", partial_name.c_str(),
                create_error.c_str());
    return JobEnd::done;
  }

  ImageTally tally;
  KnownGoodCheck check(kind, known_good);
  Progress progress;
  std::string write_error;
  const auto announced = announced_size(kind, header);
  const DumpStream stream = receive_dump(line, command, announced, [&](const ReceivedBlock &block) {
    const size_t count = static_cast<size_t>(block.count);
    // After a failed write the stream is still read to its end, so that
    // none of it is mistaken for the answer to the next command.
    errno = 0;
    if (write_error.empty() && std::fwrite(block.bytes, 1, count, image) != count) {
      write_error = last_error();
    }
    tally_block(tally, block.bytes, block.count);
    check.add(block);
    show_progress(progress, block.count);
  });
  errno = 0;
  if (std::fclose(image) != 0 && write_error.empty()) write_error = last_error();

  if (stream.end == JobEnd::interrupted) {
    std::remove(partial_name.c_str());
    std::printf("\nInterrupted: the dump was stopped and not saved; an earlier %s is left as it "
                "was.",
                file_name.c_str());
    return stream.end;
  }
  if (stream.end != JobEnd::done && tally.size == 0) {
    std::remove(partial_name.c_str());  // nothing came before the line failed
    return stream.end;
  }
  if (!write_error.empty()) {
    std::remove(partial_name.c_str());
    std::printf("\nCould not write %s: %s. The dump of %lld bytes was not saved, and an earlier "
                "file of that name is left as it was.",
                file_name.c_str(), write_error.c_str(), tally.size);
    return stream.end;
  }

  ImageVerdict verdict = judge_image(kind, tally, header);
  if (stream.capped) {
    verdict.findings.insert(verdict.findings.begin(),
                            "The reader sent more than 8 MiB, more than any cartridge holds, so "
                            "the dump was stopped.");
    verdict.trusted = false;
  }
  if (stream.line_errors > 0) {
    verdict.findings.insert(verdict.findings.begin(), lost_on_the_line(stream.line_errors));
    verdict.trusted = false;
  }
  if (stream.end != JobEnd::done) verdict.trusted = false;
  for (const std::string &finding : verdict.findings) std::printf("\n%s", finding.c_str());
  if (verdict.trusted) check.report();
  keep_image(partial_name, file_name, verdict, tally.size);
  return stream.end;
}
