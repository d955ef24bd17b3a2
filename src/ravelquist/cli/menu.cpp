/*
 * Runs the interactive cycle on a port that is already open: a header query, the menu, one job,
 * and round again. The header is asked for anew in each round, so a job works with the reply that
 * came just before its menu. Any end other than done, from the query or a job, leaves the loop
 * through end_of_job, which gives the exit status. The port stays open for the caller to close.
 */
#include "ravelquist/cli/menu.h"

#include <cstdio>
#include <string>

#include "host/host.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/console.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/jobs/header_query.h"
#include "ravelquist/jobs/write_save_job.h"

namespace {

JobEnd dump(ReaderLine &line, JobEvents &events, const CartridgeHeader &header,
            const std::string &game_title, ImageKind kind, const char *extension,
            const Checks &checks) {
  // The extension is joined to the title to name the file; the kind tells dump_image what to read,
  // so the two must agree at the call.
  const DumpRequest request{kind, image_file_name(game_title, extension)};
  return dump_image(line, events, header, game_title, request, checks).end;
}

JobEnd write_save_file(ReaderLine &line, JobEvents &events, const CartridgeHeader &header,
                       const std::string &game_title, const Checks &checks) {
  // `write` and `file_bytes` keep their defaults: the menu hands over a file name alone, where the
  // write-save command also passes the bytes it has read.
  SaveWriteRequest request;
  request.file_name = image_file_name(game_title, ".sav");
  request.back_up = checks.backup_saves;
  request.read_back = checks.read_back_saves;
  request.save_passes = checks.save_passes;
  request.report = checks.report_images;
  request.declined_line = "Aborted.\n";
  return write_save_job(line, events, header, game_title, request).end;
}

}  // namespace

int run_menu(const Checks &checks, ReaderLine &line, JobEvents &events) {
  // The last title that came as printable text names the images, also
  // after a reply that brought none.
  std::string game_title;
  for (;;) {
    std::fflush(stdout);  // all that came before is on screen during the header query
    const HeaderQuery query = query_header(line, events);
    if (query.end != JobEnd::done) return end_of_job(query.end, line, events);
    const CartridgeHeader &header = query.header;
    // If one round brings "TETRIS" and the next brings no title, the files are still named after
    // "TETRIS". Until a first title comes the name is empty.
    if (header.title) game_title = *header.title;
    std::printf("\nSelect an option below\n1. Dump ROM\n2. Save RAM\n3. Write RAM\n4. Exit\n");
    std::printf(">");
    const int key = read_one_letter();
    // This must come before the switch: an interrupt is read as EOF, and the default case would
    // end the program with status 0.
    if (interrupt_requested()) {
      std::printf("\nInterrupted at the menu.");
      return end_of_job(JobEnd::interrupted, line, events);
    }
    JobEnd end = JobEnd::done;
    // The mask turns EOF (-1) into 255, which matches no case, so the end of input leaves the menu
    // just as any other key does.
    switch (key & 0xFF) {
      case '1':
        end = dump(line, events, header, game_title, ImageKind::rom, ".gb", checks);
        break;
      case '2':
        end = dump(line, events, header, game_title, ImageKind::save_ram, ".sav", checks);
        break;
      case '3':
        end = write_save_file(line, events, header, game_title, checks);
        break;
      default:
        return 0;
    }
    if (end != JobEnd::done) return end_of_job(end, line, events);
    std::printf("\n\n");
  }
}
