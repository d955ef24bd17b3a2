#include "ravelquist/menu.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "ravelquist/commands/image_report.h"
#include "ravelquist/commands/save_backup.h"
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
            const std::string &header_text, const Checks &checks) {
  std::printf("\nDumping %s to %s%s... ", what, image_stem(game_title).c_str(), extension);
  DumpOutcome outcome;
  defer_interrupts();
  const int passes = kind == ImageKind::rom ? checks.rom_passes : checks.save_passes;
  const JobEnd end = end_job(write_to_file(line, image_file_name(game_title, extension), command,
                                           kind, header, checks.known_good, &outcome, passes));
  if (checks.report_images) report_image(kind, outcome, header_text);
  return end;
}

// Every reason to refuse is found before the user is asked to confirm an
// erase that would then not happen.
JobEnd confirm_and_upload(ReaderLine &line, const std::string &game_title,
                          const HeaderCodes &header, const std::string &header_text,
                          const Checks &checks) {
  if (header.not_a_header) {
    std::printf("\nWhat the reader sent for the header was not a cartridge header, so it is not "
                "clear which cartridge is in it. Nothing was sent.");
    return JobEnd::done;
  }
  if (!header.received) {
    std::printf("\nNo header came from the reader, so it is not clear which cartridge is in it. "
                "Nothing was sent.");
    return JobEnd::done;
  }
  const std::string file_name = image_file_name(game_title, ".sav");
  std::vector<unsigned char> file;
  if (!load_save(file_name, file)) return JobEnd::done;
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
  if ((read_one_letter() & 0xFF) != 'y') {
    std::printf("Aborted.\n");
    return JobEnd::done;
  }
  defer_interrupts();
  if (checks.backup_saves) {
    SaveBackup backup;
    const JobEnd end = back_up_save(line, game_title, header, checks.save_passes, backup);
    if (backup.made && checks.report_images) {
      report_image(ImageKind::save_ram, backup.outcome, header_text);
    }
    if (end != JobEnd::done || (backup.made && !backup.trusted)) return end_job(end);
  }
  std::printf("\nWriting to RAM from %s.sav... ", stem.c_str());
  const Upload upload = write_save(line, save.bytes, protocol::WRITE_RAM);
  JobEnd end = upload.end;
  if (end == JobEnd::done && save.note) std::printf("\n%s", save.note->c_str());
  // Only a reader that said it is done holds the whole save to read back.
  if (end == JobEnd::done && upload.ended_by_reader && checks.read_back_saves) {
    end = read_save_back(line, upload.sent);
  }
  return end_job(end);
}

}  // namespace

int run_menu(const Checks &checks) {
  std::string game_title;
  ReaderLine line{cport_nr};
  for (;;) {
    std::fflush(stdout);  // all that came before is on screen during the header query
    std::string header_text;
    JobEnd end = request_header(line, header_text);
    if (end != JobEnd::done) return end_of_job(end);
    if (!reply_has_lines(header_text)) std::printf("%s\n", no_answer_line().c_str());
    HeaderCodes header = show_header(header_text, game_title);
    std::printf("\nSelect an option below\n1. Dump ROM\n2. Save RAM\n3. Write RAM\n4. Exit\n");
    std::printf(">");
    switch (read_one_letter() & 0xFF) {
      case '1':
        end = dump(line, "ROM", game_title, ".gb", protocol::READ_ROM, ImageKind::rom, header,
                   header_text, checks);
        break;
      case '2': {
        end = dump(line, "RAM", game_title, ".sav", protocol::READ_RAM, ImageKind::save_ram,
                   header, header_text, checks);
        if (end == JobEnd::done) {
          const auto photos =
              camera_save_note(game_title, header, image_file_name(game_title, ".sav"));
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
