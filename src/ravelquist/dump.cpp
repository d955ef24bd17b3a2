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

// Why the last file operation failed, in the system's words.
std::string last_error() { return std::strerror(errno != 0 ? errno : EIO); }

// Moves the finished image over the file it replaces; empty or the reason.
std::string replace_file(const std::string &from, const std::string &to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return error ? error.message() : std::string();
}

}  // namespace

void write_to_file(const std::string &file_name, const char *command, ImageKind kind,
                   const HeaderCodes &header) {
  std::fflush(stdout);
  const std::string partial_name = file_name + ".part";
  errno = 0;
  std::FILE *image = std::fopen(partial_name.c_str(), "wb");
  if (image == nullptr) {
    std::printf("\nCan not create %s: %s. Nothing was asked of the reader.", file_name.c_str(),
                last_error().c_str());
    return;
  }

  discard_stale_input(cport_nr);
  RS232_cputs(cport_nr, command);
  delay_ms(500);

  Progress progress;
  ImageTally tally;
  std::string write_error;
  ReceivedBlock block;
  while (poll_block(cport_nr, block) > 0) {
    const size_t count = static_cast<size_t>(block.count);
    // After a failed write the stream is still read to its end, so that
    // none of it is mistaken for the answer to the next command.
    errno = 0;
    if (write_error.empty() && std::fwrite(block.bytes, 1, count, image) != count) {
      write_error = last_error();
    }
    tally_block(tally, block.bytes, block.count);
    show_progress(progress, block.count);
    delay_ms(100);
  }
  errno = 0;
  if (std::fclose(image) != 0 && write_error.empty()) write_error = last_error();
  if (write_error.empty()) write_error = replace_file(partial_name, file_name);

  if (!write_error.empty()) {
    std::remove(partial_name.c_str());
    std::printf("\nCould not write %s: %s. The dump of %lld bytes was not saved, and an earlier "
                "file of that name is left as it was.",
                file_name.c_str(), write_error.c_str(), tally.size);
    return;
  }
  for (const std::string &finding : image_findings(kind, tally, header)) {
    std::printf("\n%s", finding.c_str());
  }
}
