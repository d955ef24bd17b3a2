/*
 * Runs a save write or an erase from refusals through confirmation to backup, upload and
 * read-back, gathering the results in one `SaveWriteJob`. Each stage can end the job early, and
 * nothing is uploaded until the refusals, the question and any requested backup have been passed.
 * How the link ended and what the checks found are kept apart, in `end` and `exit_status`, and are
 * brought together at the end.
 */
#include "ravelquist/jobs/write_save_job.h"

#include <utility>

#include "ravelquist/images/save_to_write.h"
#include "ravelquist/jobs/exit_statuses.h"
#include "ravelquist/jobs/image_report.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/save_read_back.h"
#include "ravelquist/link/upload.h"

namespace {

// The job returned has `prepared` false and `end` at its default of done, so the exit status is
// what tells of the refusal.
SaveWriteJob refused(JobEvents &events, const std::string &line, int status) {
  events.say(LineKind::refusal, line);
  SaveWriteJob job;
  job.exit_status = status;
  return job;
}

// The backup when asked for, the upload and its read-back. A save the reader
// took only in part, or that reads back otherwise, fails.
void back_up_and_write(ReaderLine &line, JobEvents &events, const CartridgeHeader &header,
                       const std::string &game_title, const SaveWriteRequest &request,
                       const SaveToWrite &save, const std::string &writing, SaveWriteJob &job) {
  if (request.back_up) {
    // Built inside `job`, so the caller gets the backup even when the write stops right after it.
    const SaveBackup &backup = job.backup.emplace(
        back_up_save(line, events, game_title, header.codes, request.save_passes));
    job.end = backup.end;
    // Made before the backup is judged, so an interrupted or untrusted backup is reported too.
    if (request.report) {
      job.report = report_image(ImageKind::save_ram, backup.outcome, header, line, events);
    }
    // The upload would overwrite the save just read, so it needs a backup that both finished and
    // is trusted.
    if (job.end != JobEnd::done) return;
    if (!backup.trusted) {
      job.exit_status = STATUS_UNTRUSTED;
      return;
    }
  }
  events.say(LineKind::opening, writing + " ");
  const Upload upload =
      write_save(line, events, save.bytes, protocol::WRITE_RAM, save.cartridge_bytes);
  job.bytes_sent = static_cast<long long>(upload.sent.size());
  job.end = upload.end;
  if (const auto note = note_after(save, upload)) events.say(LineKind::finding, *note);
  if (request.read_back && can_read_back(upload)) {
    const SaveReadBack read_back = read_save_back(line, events, upload.should_hold);
    // Replaces the upload's end, so a read-back that is cut short ends the job that way even after
    // a full upload.
    job.end = read_back.end;
    job.read_back = read_back.compared;
  }
  // Either sign is enough: the reader took less than it was sent, or the comparison found a
  // differing byte. Without a read-back only the first can be seen.
  if (upload.fell_short || (job.read_back && job.read_back->first_difference)) {
    job.exit_status = STATUS_FAILED_CHECK;
  }
}

}  // namespace

// Every reason to refuse is found before the user is asked to confirm an
// erase that would then not happen.
SaveWriteJob write_save_job(ReaderLine &line, JobEvents &events, const CartridgeHeader &header,
                            const std::string &game_title, SaveWriteRequest request) {
  const bool erase = request.write == SaveWrite::erase;
  if (const auto refusal = refuse_write(header.codes, request.write)) {
    return refused(events, refusal->line,
                   refusal->no_header ? exit_status(JobEnd::reader_gone) : STATUS_REFUSED);
  }
  SaveToWrite save;
  std::string asking, writing;
  if (erase) {
    save = erased_save(header.codes);
    asking = "Going to fill the save RAM with " + std::to_string(save.bytes.size()) +
             " bytes of 0xFF...";
    writing = "Erasing the save RAM...";
  } else {
    // Bytes read earlier by the caller are used as they are. Otherwise the file is loaded into the
    // request, and a message from `load_save` ends the job.
    if (!request.file_bytes) {
      std::vector<unsigned char> &file = request.file_bytes.emplace();
      if (const auto unread = load_save(request.file_name, file)) {
        return refused(events, *unread, STATUS_REFUSED);
      }
    }
    // Moves the bytes out of the request, which must not be read for them afterwards.
    save = save_to_write(request.file_name, std::move(*request.file_bytes), header.codes);
    asking = "Going to write to RAM from " + request.file_name + "...";
    writing = "Writing to RAM from " + request.file_name + "...";
  }
  SaveWriteJob job;
  // Set before the save's own refusal is looked at, so a file refused for its contents still
  // reports the size it was measured against.
  job.prepared = true;
  job.cartridge_bytes = save.cartridge_bytes;
  if (save.refusal) {
    events.say(LineKind::refusal, *save.refusal);
    job.exit_status = STATUS_REFUSED;
    return job;
  }
  const Answer answer = events.confirm(asking);
  if (answer == Answer::interrupted) {
    events.say(LineKind::interrupted, nothing_sent_line());
    job.end = JobEnd::interrupted;
    job.exit_status = exit_status(job.end);
    return job;
  }
  if (answer == Answer::no) {
    events.say(LineKind::answer, request.declined_line);
    job.exit_status = STATUS_REFUSED;
    return job;
  }
  back_up_and_write(line, events, header, game_title, request, save, writing, job);
  job.end = end_job(job.end);
  // An end other than done overrides a status set by the backup or the checks; after a normal end
  // that status stands.
  if (job.end != JobEnd::done) job.exit_status = exit_status(job.end);
  return job;
}
