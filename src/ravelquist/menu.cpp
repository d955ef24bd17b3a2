#include "ravelquist/menu.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "ravelquist/console.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/reader_line.h"
#include "ravelquist/link/save_read_back.h"
#include "ravelquist/link/upload.h"
#include "ravelquist/photos/camera_note.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

namespace {

// Ends a job's hold on interrupts. One that came after the job's last look
// (while it made its report) ends the program now, not at the next job.
JobEnd end_job(JobEnd end) {
  restore_interrupts();
  return end == JobEnd::done && interrupt_requested() ? JobEnd::interrupted : end;
}

// The line names the file as it is written: the title's safe stem.
JobEnd dump(ReaderLine &line, const char *what, const std::string &game_title,
            const char *extension, const char *command, ImageKind kind, const HeaderCodes &header,
            const Checks &checks) {
  std::printf("\nDumping %s to %s%s... ", what, image_stem(game_title).c_str(), extension);
  defer_interrupts();
  return end_job(write_to_file(line, image_file_name(game_title, extension), command, kind,
                               header, checks.known_good));
}

// Every reason to refuse is found before the user is asked to confirm an
// erase that would then not happen.
JobEnd confirm_and_upload(ReaderLine &line, const std::string &game_title,
                          const HeaderCodes &header, const Checks &checks) {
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
  std::vector<unsigned char> save;
  if (!load_save(file_name, save)) return JobEnd::done;

  const std::string stem = image_stem(game_title);
  std::printf("\nGoing to write to RAM from %s.sav...", stem.c_str());
  std::printf("\n*** This will erase the save game from your Gameboy Cartridge ***");
  std::printf("\nPress y to continue or any other key to abort.");
  std::printf("\n>");
  if ((read_one_letter() & 0xFF) != 'y') {
    std::printf("Aborted.\n");
    return JobEnd::done;
  }
  std::printf("\nWriting to RAM from %s.sav... ", stem.c_str());
  defer_interrupts();
  const Upload upload = write_save(line, save, protocol::WRITE_RAM);
  JobEnd end = upload.end;
  // Only a reader that said it is done holds the whole save to read back.
  if (end == JobEnd::done && upload.ended_by_reader && checks.read_back_saves) {
    end = read_save_back(line, upload.sent);
  }
  return end_job(end);
}

// After the job's own report: one line when the reader is gone.
int leave(JobEnd end) {
  if (end == JobEnd::reader_gone) {
    std::printf("\nThe reader is gone (%s). Plug it back in and start Ravelquist again.\n",
                RS232_GoneReason(cport_nr));
  } else if (end == JobEnd::interrupted) {
    std::printf("\n");  // the report's line is the last one
  }
  std::fflush(stdout);
  return exit_status(end);
}

}  // namespace

int run_menu(const Checks &checks) {
  std::string game_title;
  ReaderLine line{cport_nr};
  for (;;) {
    std::fflush(stdout);  // all that came before is on screen during the header query
    std::string header_text;
    JobEnd end = request_header(line, header_text);
    if (end != JobEnd::done) return leave(end);
    if (!reply_has_lines(header_text)) {
      std::printf("No answer from the reader on %s. Check the cable, the port, and that the "
                  "cartridge is in; a board that resets when the port opens may need a few "
                  "seconds.\n",
                  port_name.c_str());
    }
    HeaderCodes header = show_header(header_text, game_title);
    std::printf("\nSelect an option below\n1. Dump ROM\n2. Save RAM\n3. Write RAM\n4. Exit\n");
    std::printf(">");
    switch (read_one_letter() & 0xFF) {
      case '1':
        end = dump(line, "ROM", game_title, ".gb", protocol::READ_ROM, ImageKind::rom, header,
                   checks);
        break;
      case '2': {
        end = dump(line, "RAM", game_title, ".sav", protocol::READ_RAM, ImageKind::save_ram,
                   header, checks);
        if (end == JobEnd::done) {
          const auto photos =
              camera_save_note(game_title, header, image_file_name(game_title, ".sav"));
          if (photos) std::printf("\n%s", photos->c_str());
        }
        break;
      }
      case '3':
        end = confirm_and_upload(line, game_title, header, checks);
        break;
      default:
        return 0;
    }
    if (end != JobEnd::done) return leave(end);
    std::printf("\n\n");
  }
}
