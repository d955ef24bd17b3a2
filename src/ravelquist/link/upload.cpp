#include "ravelquist/link/upload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "ravelquist/link/command.h"
#include "ravelquist/link/received_block.h"
#include "ravelquist/progress_bar.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

namespace {

constexpr size_t DATA_BLOCK = 64;
constexpr unsigned char PADDING = 0xFF;  // what erased flash and fresh RAM hold
// A request may come this long after the answer, through a USB adapter's
// latency timer and a slow reader.
constexpr int REQUEST_PATIENCE_MS = 500;

// Why the file could not be read, or "" when all of it was.
std::string read_whole(const std::string &file_name, std::vector<unsigned char> &save) {
  errno = 0;
  std::FILE *file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) return std::strerror(errno != 0 ? errno : ENOENT);
  unsigned char chunk[4096];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    save.insert(save.end(), chunk, chunk + count);
  }
  std::string reason;
  if (std::ferror(file) != 0) reason = std::strerror(errno != 0 ? errno : EIO);
  std::fclose(file);
  return reason;
}

// A text that ends in "E" or "EN" may be the start of an "END" that the
// next poll completes.
bool ends_in_start_of_end(const std::string &text) {
  return (text.size() >= 1 && text.compare(text.size() - 1, 1, "E") == 0) ||
         (text.size() >= 2 && text.compare(text.size() - 2, 2, "EN") == 0);
}

enum class Heard { request, end, silence, stopped };

// Waits for the reader's next word. `received` counts its bytes, which the
// progress display shows. A held "E" or "EN" that is followed by 500 ms of
// quiet counts as silence: nothing more goes to a reader that may be done.
Heard next_request(ReceivedBlock &block, int &received, JobEnd &end) {
  std::string text;
  received = 0;
  for (;;) {
    if (await_block(cport_nr, block, REQUEST_PATIENCE_MS, end) == 0) {
      return end == JobEnd::done ? Heard::silence : Heard::stopped;
    }
    received += block.count;
    text += block.text();
    if (text.find("END") != std::string::npos) return Heard::end;
    if (!ends_in_start_of_end(text)) return Heard::request;
  }
}

// Sends the next 64 bytes, 1 ms apart, and adds them to `sent`; stops after
// the byte in hand when the port fails or an interrupt comes.
JobEnd answer(const std::vector<unsigned char> &save, std::vector<unsigned char> &sent) {
  const size_t at = sent.size();
  for (size_t next = at; next < at + DATA_BLOCK; ++next) {
    const unsigned char byte = next < save.size() ? save[next] : PADDING;
    bool failed = RS232_SendByte(cport_nr, byte) != 0;
    if (failed || RS232_IsGone(cport_nr)) return JobEnd::reader_gone;
    sent.push_back(byte);
    delay_ms(1);
    if (interrupt_requested()) return JobEnd::interrupted;
  }
  return JobEnd::done;
}

void report_sizes(size_t file_size, Upload &upload) {
  const size_t sent = upload.sent.size();
  const std::string file_bytes = std::to_string(file_size);
  const std::string sent_bytes = std::to_string(sent);
  std::string line;
  if (sent > file_size) {
    line = "The save file ran out: it holds " + file_bytes + " bytes, the reader took " +
           sent_bytes + "; the rest was sent as 0xFF.";
  } else if (sent < file_size) {
    line = "The save file holds " + file_bytes + " bytes, but the reader took only " + sent_bytes +
           ".";
  }
  if (line.empty()) return;
  std::printf("\n%s", line.c_str());
  upload.lines.push_back(line);
}

}  // namespace

bool load_save(const std::string &file_name, std::vector<unsigned char> &save) {
  std::string reason = read_whole(file_name, save);
  if (reason.empty() && save.empty()) reason = "the file is empty";
  if (reason.empty()) return true;
  std::printf("\nCan not read %s: %s. Nothing was sent; the save in the cartridge is untouched.",
              file_name.c_str(), reason.c_str());
  return false;
}

Upload write_save(const std::vector<unsigned char> &save, const char *command) {
  std::fflush(stdout);
  Upload upload;
  upload.end = send_command(command);
  if (upload.end == JobEnd::interrupted) {
    std::printf("\nInterrupted: nothing was sent; the save in the cartridge is untouched.");
  }
  if (upload.end != JobEnd::done) return upload;

  TransferProgress progress(static_cast<long long>(save.size()));
  ReceivedBlock block;
  int received = 0;
  Heard heard;
  while ((heard = next_request(block, received, upload.end)) == Heard::request) {
    const size_t sent_before = upload.sent.size();
    upload.end = answer(save, upload.sent);
    progress.block(received, static_cast<long long>(upload.sent.size() - sent_before));
    if (upload.end != JobEnd::done) break;
    delay_ms(20);
  }
  upload.ended_by_reader = heard == Heard::end;
  progress.finish();

  const auto sent = static_cast<unsigned long long>(upload.sent.size());
  if (upload.end == JobEnd::interrupted) {
    std::printf("\nInterrupted after %llu bytes: the save in the cartridge is now partly written. "
                "Write it again before you play.",
                sent);
    return upload;
  }
  report_sizes(save.size(), upload);
  if (upload.end == JobEnd::reader_gone && sent > 0) {
    std::printf("\nThe save in the cartridge is now partly written: write it again once the reader "
                "is back.");
  }
  return upload;
}
