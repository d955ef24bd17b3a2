/*
 * Sends a save file to the reader over the serial line, with the reader setting the pace. The file
 * is loaded whole before the command goes out, then each block received without "END" is answered
 * with 64 bytes. At the end the bytes sent are compared with the file's size, and a difference is
 * printed.
 */
#include "ravelquist/upload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "ravelquist/progress.h"
#include "ravelquist/received_block.h"
#include "ravelquist/settings.h"
#include "ravelquist/stale_input.h"
#include "rs232/rs232.h"

namespace {

constexpr size_t DATA_BLOCK = 64;
constexpr unsigned char PADDING = 0xFF;  // what erased flash and fresh RAM hold

// The whole save image, or false with the reason.
bool load_save(const std::string &file_name, std::vector<unsigned char> &save, std::string &reason) {
  // Cleared so that an old error is not reported as this one; fopen need not set errno in standard
  // C, hence the fallback below.
  errno = 0;
  std::FILE *file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno != 0 ? errno : ENOENT);
    return false;
  }
  unsigned char chunk[4096];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    save.insert(save.end(), chunk, chunk + count);
  }
  // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart. The
  // reason is taken before fclose, which may change errno.
  bool failed = std::ferror(file) != 0;
  if (failed) reason = std::strerror(errno != 0 ? errno : EIO);
  std::fclose(file);
  return !failed;
}

}  // namespace

void read_from_file(const std::string &file_name, const char *command) {
  std::fflush(stdout);
  std::vector<unsigned char> save;
  std::string reason;
  if (!load_save(file_name, save, reason)) {
    std::printf("\nCan not read %s: %s. Nothing was sent; the save in the cartridge is untouched.",
                file_name.c_str(), reason.c_str());
    return;
  }

  // Must come before the command, or leftover bytes could be counted as the reader's first
  // request.
  discard_stale_input(cport_nr);
  RS232_cputs(cport_nr, command);
  delay_ms(500);

  Progress progress;
  size_t taken = 0;  // bytes answered, padding included
  ReceivedBlock block;
  while (poll_block(cport_nr, block) > 0) {
    if (std::strstr(block.text(), "END") != nullptr) break;
    for (size_t at = taken; at < taken + DATA_BLOCK; ++at) {
      // With a 100-byte file, the second request gets bytes 64 to 99 and then 28 bytes of padding;
      // taken becomes 128, which the check after the loop reports.
      RS232_SendByte(cport_nr, at < save.size() ? save[at] : PADDING);
      delay_ms(1);
    }
    taken += DATA_BLOCK;
    show_progress(progress, block.count);
    delay_ms(20);
  }

  if (taken > save.size()) {
    std::printf("\nThe save file ran out: it holds %llu bytes, the reader took %llu; the rest was "
                "sent as 0xFF.",
                static_cast<unsigned long long>(save.size()), static_cast<unsigned long long>(taken));
  } else if (taken < save.size()) {
    std::printf("\nThe save file holds %llu bytes, but the reader took only %llu.",
                static_cast<unsigned long long>(save.size()), static_cast<unsigned long long>(taken));
  }
}
