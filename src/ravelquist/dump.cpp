/*
 * Fetches an image from the reader and puts it on disk in two steps. receive_stream writes the
 * blocks to a ".part" file and counts them in a tally; judge_image gives a verdict on the tally,
 * and keep_image renames the file accordingly. Stream keeps a disk error, the end of the line and
 * the size cap apart, because write_to_file treats each differently. Until that rename, an earlier
 * image of the same name is not touched.
 */
#include "ravelquist/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/host.h"
#include "ravelquist/progress.h"
#include "ravelquist/received_block.h"
#include "ravelquist/settings.h"
#include "ravelquist/stale_input.h"
#include "rs232/rs232.h"

namespace {

// More than any cartridge holds: a reader that goes on is babbling.
constexpr long long DUMP_CAP = 8LL * 1024 * 1024;
// A slow reader may take this long after the 500 ms pause to start.
constexpr int FIRST_BYTE_PATIENCE_MS = 2000;

// Why the last file operation failed, in the system's words.
std::string last_error() { return std::strerror(errno != 0 ? errno : EIO); }

// Moves a finished image to `to`, over any file there; empty or the reason.
std::string move_file(const std::string &from, const std::string &to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return error ? error.message() : std::string();
}

// Looks at the name itself and does not follow links, so a link whose target is gone still counts
// as a file.
bool file_exists(const std::string &name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

struct Stream {
  ImageTally tally;
  std::string write_error;
  JobEnd end = JobEnd::done;
  bool capped = false;
};

void receive_stream(std::FILE *image, Stream &stream) {
  Progress progress;
  ReceivedBlock block;
  // The long wait holds for the first block only; after that it is 0, so that silence ends the
  // stream soon.
  int patience_ms = FIRST_BYTE_PATIENCE_MS;
  while (await_block(cport_nr, block, patience_ms, stream.end) > 0) {
    patience_ms = 0;
    const size_t count = static_cast<size_t>(block.count);
    // After a failed write the stream is still read to its end, so that
    // none of it is mistaken for the answer to the next command.
    errno = 0;
    // After the first error nothing more is written, but the tally goes on counting what is
    // received.
    if (stream.write_error.empty() && std::fwrite(block.bytes, 1, count, image) != count) {
      stream.write_error = last_error();
    }
    tally_block(stream.tally, block.bytes, block.count);
    show_progress(progress, block.count);
    // Exactly 8388608 bytes still pass. The block that crosses the cap has already been written
    // and counted.
    if (stream.tally.size > DUMP_CAP) {
      stream.capped = true;
      return;
    }
    delay_ms(100);
  }
}

// Puts the finished "<file_name>.part" where `verdict` says it belongs.
void keep_image(const std::string &partial_name, const std::string &file_name,
                const ImageVerdict &verdict, long long size) {
  // An untrusted image takes the plain name too when no earlier file would be lost; otherwise it
  // goes to "<file_name>.bad".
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
  // An empty file would show nothing, so it is removed.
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

JobEnd write_to_file(const std::string &file_name, const char *command, ImageKind kind,
                     const HeaderCodes &header) {
  std::fflush(stdout);
  const std::string partial_name = file_name + ".part";
  errno = 0;
  std::FILE *image = std::fopen(partial_name.c_str(), "wb");
  if (image == nullptr) {
    std::printf("\nCan not create %s: %s. Nothing was asked of the reader.", file_name.c_str(),
                last_error().c_str());
    // done speaks of the line to the reader, not of an image on disk.
    return JobEnd::done;
  }

  Stream stream;
  // Has to come before the command, or leftover bytes would end up at the start of the image.
  stream.end = discard_stale_input(cport_nr);
  if (stream.end == JobEnd::done) {
    RS232_cputs(cport_nr, command);
    if (RS232_IsGone(cport_nr)) {
      stream.end = JobEnd::reader_gone;
    } else {
      delay_ms(500);
      receive_stream(image, stream);
    }
  }
  errno = 0;
  // fclose writes out what is still buffered, so a full disk may show only here. An earlier error
  // is kept, as it came first.
  if (std::fclose(image) != 0 && stream.write_error.empty()) stream.write_error = last_error();

  // An interrupted dump is dropped whatever its size, while a line that failed after some bytes
  // goes on to be judged.
  if (stream.end == JobEnd::interrupted) {
    std::remove(partial_name.c_str());
    std::printf("\nInterrupted: the dump was stopped and not saved; an earlier %s is left as it "
                "was.",
                file_name.c_str());
    return stream.end;
  }
  if (stream.end != JobEnd::done && stream.tally.size == 0) {
    std::remove(partial_name.c_str());  // nothing came before the line failed
    return stream.end;
  }
  if (!stream.write_error.empty()) {
    std::remove(partial_name.c_str());
    std::printf("\nCould not write %s: %s. The dump of %lld bytes was not saved, and an earlier "
                "file of that name is left as it was.",
                file_name.c_str(), stream.write_error.c_str(), stream.tally.size);
    return stream.end;
  }

  ImageVerdict verdict = judge_image(kind, stream.tally, header);
  if (stream.capped) {
    verdict.findings.insert(verdict.findings.begin(),
                            "The reader sent more than 8 MiB, more than any cartridge holds, so "
                            "the dump was stopped.");
    // Set after judge_image, so that the cap overrules whatever the tally led to.
    verdict.trusted = false;
  }
  // A line that broke off rules out trust even if the tally looks whole.
  if (stream.end != JobEnd::done) verdict.trusted = false;
  for (const std::string &finding : verdict.findings) std::printf("\n%s", finding.c_str());
  keep_image(partial_name, file_name, verdict, stream.tally.size);
  return stream.end;
}
