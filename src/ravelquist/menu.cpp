#include "ravelquist/menu.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "ravelquist/commands/image_report.h"
#include "ravelquist/commands/save_backup.h"
#include "ravelquist/console.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/save_read_back.h"
#include "ravelquist/link/upload.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

namespace {

JobEnd dump(const std::string &file_name, const char *command, ImageKind kind,
            const HeaderCodes &header, const std::string &header_text, const Checks &checks) {
  DumpOutcome outcome;
  defer_interrupts();
  JobEnd end = write_to_file(file_name, command, kind, header, checks.known_good, &outcome);
  restore_interrupts();
  if (checks.report_images) report_image(kind, outcome, header_text);
  return end;
}

// Every reason to refuse is found before the user is asked to confirm an
// erase that would then not happen.
JobEnd confirm_and_upload(const std::string &game_title, const HeaderCodes &header,
                          const std::string &header_text, const Checks &checks) {
  if (!header.received) {
    std::printf("\nNo header came from the reader, so it is not clear which cartridge is in it. "
                "Nothing was sent.");
    return JobEnd::done;
  }
  const std::string file_name = image_file_name(game_title, ".sav");
  std::vector<unsigned char> save;
  if (!load_save(file_name, save)) return JobEnd::done;

  std::printf("\nGoing to write to RAM from %s.sav...", game_title.c_str());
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
    const JobEnd end = back_up_save(game_title, header, backup);
    if (backup.made && checks.report_images) {
      report_image(ImageKind::save_ram, backup.outcome, header_text);
    }
    if (end != JobEnd::done || (backup.made && !backup.trusted)) {
      restore_interrupts();
      return end;
    }
  }
  std::printf("\nWriting to RAM from %s.sav... ", game_title.c_str());
  const Upload upload = write_save(save, "WRITERAM\n");
  JobEnd end = upload.end;
  // Only a reader that said it is done holds the whole save to read back.
  if (end == JobEnd::done && upload.ended_by_reader && checks.read_back_saves) {
    end = read_save_back(upload.sent);
  }
  restore_interrupts();
  return end;
}

}  // namespace

int run_menu(const Checks &checks) {
  std::string game_title;
  for (;;) {
    std::fflush(stdout);  // all that came before is on screen during the header query
    std::string header_text;
    JobEnd end = request_header(cport_nr, header_text);
    if (end != JobEnd::done) return end_of_job(end);
    if (header_text.empty()) std::printf("%s\n", no_answer_line().c_str());
    HeaderCodes header = show_header(header_text, game_title);
    std::printf("\nSelect an option below\n1. Dump ROM\n2. Save RAM\n3. Write RAM\n4. Exit\n");
    std::printf(">");
    switch (read_one_letter() & 0xFF) {
      case '1':
        std::printf("\nDumping ROM to %s.gb... ", game_title.c_str());
        end = dump(image_file_name(game_title, ".gb"), "READROM\n", ImageKind::rom, header,
                   header_text, checks);
        break;
      case '2':
        std::printf("\nDumping RAM to %s.sav... ", game_title.c_str());
        end = dump(image_file_name(game_title, ".sav"), "READRAM\n", ImageKind::save_ram, header,
                   header_text, checks);
        break;
      case '3':
        end = confirm_and_upload(game_title, header, header_text, checks);
        break;
      default:
        return 0;
    }
    if (end != JobEnd::done) return end_of_job(end);
    std::printf("\n\n");
  }
}
