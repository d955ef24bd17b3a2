/*
 * Feeds a save image to the reader at the reader's own pace and works out what the cartridge
 * should hold afterwards. load_save is for the time before the command, when a file that can not
 * be used still costs nothing. write_save sends the command, then alternates between next_request,
 * which sorts the reader's bytes into a request, an end, silence or a stop, and answer, which
 * sends one block. The size of `upload.sent` is at once the position in the save and the figure
 * the closing messages rest on. can_read_back judges the finished Upload.
 */
#include "ravelquist/link/upload.h"

#include "host/files.h"
#include "host/host.h"
#include "ravelquist/link/command.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/received_block.h"
#include "ravelquist/link/reply.h"
#include "rs232/rs232.h"

namespace {

using protocol::DATA_BLOCK;
constexpr unsigned char PADDING = 0xFF;  // what erased flash and fresh RAM hold

enum class Heard { request, end, silence, stopped };

// Waits for the reader's next word. `received` counts its bytes, which the
// progress display shows. A held "E" or "EN" that is followed by 500 ms of
// quiet counts as silence: nothing more goes to a reader that may be done.
Heard next_request(int port, ReceivedBlock &block, int &received, JobEnd &end) {
  // Kept across blocks, since the end word may arrive in pieces: "E" alone waits for more, and a
  // following "ND" completes it.
  std::string words;
  received = 0;
  for (;;) {
    // Zero bytes has two meanings, told apart by `end`: still done means the wait ran out,
    // anything else means it was cut off.
    if (await_block(port, block, protocol::REQUEST_SILENCE_MS, end) == 0) {
      return end == JobEnd::done ? Heard::silence : Heard::stopped;
    }
    received += block.count;
    words += bytes_of(block);
    // The complete word is looked for before its beginning; bytes that are neither count as a
    // request, whatever they say.
    if (holds_upload_end(words)) return Heard::end;
    if (!ends_in_start_of_upload_end(words)) return Heard::request;
  }
}

// Sends the next 64 bytes, 1 ms apart, and adds them to `sent`; stops after
// the byte in hand when the port fails or an interrupt comes.
JobEnd answer(int port, const std::vector<unsigned char> &save, std::vector<unsigned char> &sent) {
  // Fixed before the loop, because `sent` grows with each byte. With a save of 100 bytes, the
  // second block starts at 64, sends 36 bytes of the file and then 28 of padding.
  const size_t at = sent.size();
  for (size_t next = at; next < at + DATA_BLOCK; ++next) {
    const unsigned char byte = next < save.size() ? save[next] : PADDING;
    bool failed = RS232_SendByte(port, byte) != 0;
    if (failed || RS232_IsGone(port)) return JobEnd::reader_gone;
    // Recorded before the interrupt check, so that a byte already handed to the port is counted in
    // the message about a partly written save.
    sent.push_back(byte);
    delay_ms(protocol::UPLOAD_BYTE_MS);
    if (interrupt_requested()) return JobEnd::interrupted;
  }
  return JobEnd::done;
}

// The reader decides when it has had enough; the header says how much the
// cartridge holds. A save left short says so in place of the file's size.
void report_sizes(size_t file_size, std::optional<long long> cartridge_bytes, Upload &upload,
                  JobEvents &events) {
  const auto say = [&](const std::string &line) { events.say(LineKind::finding, line); };
  const size_t sent = upload.sent.size();
  const std::string sent_bytes = std::to_string(sent);
  if (sent > file_size) {
    say("The save file ran out: it holds " + std::to_string(file_size) +
                    " bytes, the reader took " + sent_bytes + "; the rest was sent as 0xFF.");
  }
  // Judged only for an upload that ended as done; an interrupt or a lost reader gets its own
  // message in write_save.
  upload.fell_short = upload.end == JobEnd::done && cartridge_bytes &&
                      static_cast<long long>(sent) < *cartridge_bytes;
  // Takes precedence over the line about unused file bytes, but can follow the one about a file
  // that ran out: a file of 8192 bytes, 16384 taken and a cartridge of 32768 gives both.
  if (upload.fell_short) {
    say("Only " + sent_bytes + " of the cartridge's " + std::to_string(*cartridge_bytes) +
                    " bytes of save were written: the reader asked for no more. Write the save "
                    "again before you play.");
  } else if (sent < file_size) {
    say("The save file holds " + std::to_string(file_size) +
                    " bytes, but the reader took only " + sent_bytes + ".");
  }
}

}  // namespace

std::optional<std::string> load_save(const std::string &file_name,
                                     std::vector<unsigned char> &save) {
  const FileRead file = read_regular_file(file_name, protocol::SAVE_FILE_CAP);
  std::string reason = file.reason;
  if (file.outcome == FileResult::too_large) reason += ", more than any cartridge holds";
  if (file.ok() && file.bytes.empty()) reason = "the file is empty";
  // Filled on a refusal too, so the caller must go by the returned line and not by whether `save`
  // has bytes.
  save.assign(file.bytes.begin(), file.bytes.end());
  if (reason.empty()) return std::nullopt;
  return "Can not read " + file_name + ": " + reason +
         ". Nothing was sent; the save in the cartridge is untouched.";
}

std::string nothing_sent_line() {
  return "Interrupted: nothing was sent; the save in the cartridge is untouched.";
}

// A capped upload still has `end` at done, so it is `ended_by_reader` that rules it out, as it
// does a reader that fell silent.
bool can_read_back(const Upload &upload) {
  return upload.end == JobEnd::done && upload.ended_by_reader && !upload.should_hold.empty();
}

Upload write_save(ReaderLine &line, JobEvents &events, const std::vector<unsigned char> &save,
                  const char *command, std::optional<long long> cartridge_bytes) {
  Upload upload;
  upload.end = send_command(line, events, command);
  if (upload.end == JobEnd::interrupted) events.say(LineKind::interrupted, nothing_sent_line());
  // Leaves before transfer_started, so no transfer_finished is owed, and `sent` and `should_hold`
  // stay empty.
  if (upload.end != JobEnd::done) return upload;

  events.transfer_started(static_cast<long long>(save.size()), "");
  ReceivedBlock block;
  int received = 0;
  Heard heard;
  while ((heard = next_request(line.port, block, received, upload.end)) == Heard::request) {
    // Checked only once another request is in, so a reader that takes exactly the cap and then
    // says it is done is not reported as capped.
    if (static_cast<long long>(upload.sent.size()) >= protocol::UPLOAD_CAP) {
      upload.capped = true;
      break;
    }
    const size_t sent_before = upload.sent.size();
    upload.end = answer(line.port, save, upload.sent);
    // Comes before the check of `end`, so the bytes of a block that was cut short still reach the
    // progress display.
    events.transfer_progress(received, static_cast<long long>(upload.sent.size() - sent_before));
    if (upload.end != JobEnd::done) break;
    delay_ms(protocol::UPLOAD_BLOCK_MS);
  }
  // After a break `heard` is still a request, which makes this false for a capped or failed
  // upload.
  upload.ended_by_reader = heard == Heard::end;
  events.transfer_finished();
  upload.should_hold = cartridge_bytes ? save : upload.sent;
  // A file of 8192 bytes for a cartridge of 32768 gains 24576 bytes of 0xFF here.
  if (cartridge_bytes) upload.should_hold.resize(static_cast<size_t>(*cartridge_bytes), PADDING);

  const auto sent = static_cast<unsigned long long>(upload.sent.size());
  if (upload.end == JobEnd::interrupted) {
    events.say(LineKind::interrupted,
               "Interrupted after " + std::to_string(sent) +
                   " bytes: the save in the cartridge is now partly written. Write it again "
                   "before you play.");
    return upload;
  }
  if (upload.capped) {
    events.say(LineKind::finding,
               "The reader asked for more than 8 MiB, more than any save holds, so the upload "
               "was stopped. Check the save in the cartridge before you play.");
  } else {
    report_sizes(save.size(), cartridge_bytes, upload, events);
  }
  // With nothing sent, the save is not called partly written.
  if (upload.end == JobEnd::reader_gone && sent > 0) {
    events.say(LineKind::finding,
               "The save in the cartridge is now partly written: write it again once the reader "
               "is back.");
  }
  return upload;
}
