#include "ravelquist/menu.h"

#include <cstdio>
#include <string>

#include "ravelquist/console.h"
#include "ravelquist/dump.h"
#include "ravelquist/header.h"
#include "ravelquist/image_name.h"
#include "ravelquist/settings.h"
#include "ravelquist/upload.h"

namespace {

void confirm_and_upload(const std::string &game_title) {
  std::printf("\nGoing to write to RAM from %s.sav...", game_title.c_str());
  std::printf("\n*** This will erase the save game from your Gameboy Cartridge ***");
  std::printf("\nPress y to continue or any other key to abort.");
  std::printf("\n>");
  if ((read_one_letter() & 0xFF) != 'y') {
    std::printf("Aborted.\n");
    return;
  }
  std::printf("\nWriting to RAM from %s.sav... ", game_title.c_str());
  read_from_file(image_file_name(game_title, ".sav"), "WRITERAM\n");
}

}  // namespace

void run_menu() {
  std::string game_title;
  for (;;) {
    std::fflush(stdout);  // all that came before is on screen during the header query
    const std::string header_text = request_header(cport_nr);
    if (header_text.empty()) {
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
        std::printf("\nDumping ROM to %s.gb... ", game_title.c_str());
        write_to_file(image_file_name(game_title, ".gb"), "READROM\n", ImageKind::rom, header);
        break;
      case '2':
        std::printf("\nDumping RAM to %s.sav... ", game_title.c_str());
        write_to_file(image_file_name(game_title, ".sav"), "READRAM\n", ImageKind::save_ram,
                      header);
        break;
      case '3':
        confirm_and_upload(game_title);
        break;
      default:
        return;
    }
    std::printf("\n\n");
  }
}
