/*
 * Runs the interactive cycle: query the header, show the menu, do the chosen job, and start over.
 * run_menu hands the header and title of the current round to dump or confirm_and_upload, so each
 * job works with what the reader has just reported. Every step gives a JobEnd: done leads back to
 * the menu, and anything else leaves the loop through end_of_job, whose result is the program's
 * status. A refused or declined write counts as done, since nothing went wrong with the reader.
 */
#include "ravelquist/menu.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "ravelquist/commands/image_report.h"
#include "ravelquist/commands/save_backup.h"
#include "ravelquist/commands/write_refusal.h"
#include "ravelquist/console.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/images/save_to_write.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/link/save_read_back.h"
#include "ravelquist/link/upload.h"
#include "ravelquist/photos/camera_note.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

namespace {

// The line names the file as it is written: the title's safe stem.
JobEnd dump(ReaderLine &line, const char *what, const std::string &game_title,
            const char *extension, const char *command, ImageKind kind, const HeaderCodes &header,
            const std::string &header_text, const Checks &checks, DumpOutcome &outcome) {
  std::printf("\nDumping %s to %s%s... ", what, image_stem(game_title).c_str(), extension);
  const int passes = kind == ImageKind::rom ? checks.rom_passes : checks.save_passes;
  // `outcome` is filled here for two readers: the image report below and, for a save, the photo
  // note in run_menu.
  const JobEnd end = end_job(write_to_file(line, image_file_name(game_title, extension), command,
                                           kind, header, checks.known_good, &outcome, passes));
  // Not tied to `end`, so a dump that failed is reported as well.
  if (checks.report_images) report_image(kind, outcome, header_text);
  return end;
}

// Every reason to refuse is found before the user is asked to confirm an
// erase that would then not happen.
JobEnd confirm_and_upload(ReaderLine &line, const std::string &game_title,
                          const HeaderCodes &header, const std::string &header_text,
                          const Checks &checks) {
  // The checks run from the header alone, to the file, to the two together; each returns done, so
  // a refusal brings the menu back instead of ending the program.
  if (const auto refused = refuse_write(header, SaveWrite::from_file)) {
    std::printf("\n%s", refused->line.c_str());
    return JobEnd::done;
  }
  const std::string file_name = image_file_name(game_title, ".sav");
  std::vector<unsigned char> file;
  if (const auto refused = load_save(file_name, file)) {
    std::printf("\n%s", refused->c_str());
    return JobEnd::done;
  }
  // `file` is moved from here on; the bytes to send are in `save.bytes`.
  const SaveToWrite save = save_to_write(file_name, std::move(file), header);
  if (save.refusal) {
    std::printf("\n%s", save.refusal->c_str());
    return JobEnd::done;
  }

  const std::string stem = image_stem(game_title);
  std::printf("\nGoing to write to RAM from %s.sav...", stem.c_str());
  std::printf("\n*** This will erase the save game from your Gameboy Cartridge ***");
  std::printf("\nPress y to continue or any other key to abort.");
  std::printf("\n>");
  const int answer = read_one_letter();
  // Looked at before the answer, so that an interrupt at the question is not taken for a plain
  // "any other key" and reported as Aborted.
  if (interrupt_requested()) {
    std::printf("\n%s", nothing_sent_line().c_str());
    return JobEnd::interrupted;
  }
  // Only the low byte counts, and only a small y confirms: an answer of -1 becomes 255 and aborts,
  // as does a capital Y.
  if ((answer & 0xFF) != 'y') {
    std::printf("Aborted.\n");
    return JobEnd::done;
  }
  // The backup must come before write_save, which overwrites the only other copy of the old save.
  // Unless the job ended as done and the backup has `trusted` set, the function returns here and
  // the cartridge is not written.
  if (checks.backup_saves) {
    SaveBackup backup;
    const JobEnd end = back_up_save(line, game_title, header, checks.save_passes, backup);
    if (checks.report_images) report_image(ImageKind::save_ram, backup.outcome, header_text);
    if (end != JobEnd::done || !backup.trusted) return end_job(end);
  }
  std::printf("\nWriting to RAM from %s.sav... ", stem.c_str());
  const Upload upload = write_save(line, save.bytes, protocol::WRITE_RAM, save.cartridge_bytes);
  // The read-back may replace this result without hiding a failure, because can_read_back is false
  // unless the upload itself ended as done.
  JobEnd end = upload.end;
  if (const auto note = note_after(save, upload)) std::printf("\n%s", note->c_str());
  if (checks.read_back_saves && can_read_back(upload)) {
    end = read_save_back(line, upload.should_hold);
  }
  return end_job(end);
}

}  // namespace

int run_menu(const Checks &checks) {
  std::string game_title;
  // One line serves all rounds: it carries the settling flag and the count of bytes still to come
  // from one command to the next, which a new one per round would lose.
  ReaderLine line{cport_nr};
  for (;;) {
    std::fflush(stdout);  // all that came before is on screen during the header query
    CollectedReply reply;
    JobEnd end = request_header(line, reply);
    if (end == JobEnd::interrupted) std::printf("\n%s", header_interrupted_line().c_str());
    if (end != JobEnd::done) return end_of_job(end);
    // A reply without lines is reported but does not end the cycle; the menu still comes up.
    if (!reply_has_lines(reply.text)) std::printf("%s\n", no_answer_line().c_str());
    HeaderCodes header = show_header(reply, game_title);
    const std::string &header_text = reply.text;
    // New in each round, so the photo note can not mistake the file of an earlier dump for this
    // one's.
    DumpOutcome outcome;
    std::printf("\nSelect an option below\n1. Dump ROM\n2. Save RAM\n3. Write RAM\n4. Exit\n");
    std::printf(">");
    const int key = read_one_letter();
    // Must precede the switch, where a key other than 1, 2 or 3 would end the program with status
    // 0 as if the user had chosen to leave.
    if (interrupt_requested()) {
      std::printf("\nInterrupted at the menu.");
      return end_of_job(JobEnd::interrupted);
    }
    switch (key & 0xFF) {
      case '1':
        end = dump(line, "ROM", game_title, ".gb", protocol::READ_ROM, ImageKind::rom, header,
                   header_text, checks, outcome);
        break;
      case '2': {
        end = dump(line, "RAM", game_title, ".sav", protocol::READ_RAM, ImageKind::save_ram,
                   header, header_text, checks, outcome);
        // The note tells of this dump only when the file holds it.
        const std::string file_name = image_file_name(game_title, ".sav");
        if (end == JobEnd::done && outcome.file == file_name) {
          const auto photos = camera_save_note(game_title, header, file_name);
          if (photos) std::printf("\n%s", photos->c_str());
        }
        break;
      }
      case '3':
        end = confirm_and_upload(line, game_title, header, header_text, checks);
        break;
      default:
        return 0;
    }
    if (end != JobEnd::done) return end_of_job(end);
    std::printf("\n\n");
  }
}
