// The page's face over the console's jobs: Connect reads the header, the
// dump buttons run the menu's dumps, Stop is the interrupt. The page calls
// these through ccall (async: the jobs pause) and shows what they print
// line by line; the image stays in the memory file system, under the name
// the console gives it, for the page to offer as a download.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/job_end.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/reply.h"
#include "ravelquist/progress_bar.h"
#include "rs232/rs232.h"

namespace {

constexpr int kPort = 0;  // the page's one port, whichever index

ReaderLine line{kPort};
std::string game_title;
HeaderCodes header;
std::string image_file;

// The status the console would end with; the page goes on either way.
int finish(JobEnd end) {
  const int status = end_of_job(end_job(end));
  std::printf("\n");
  std::fflush(stdout);
  restore_interrupts();
  return status;
}

}  // namespace

// Runs as the module loads, before any job.
int main() {
  host_start();
  return 0;
}

extern "C" {

// The 2 s pause and the header, as the menu starts each round with.
EMSCRIPTEN_KEEPALIVE int page_read_header() {
  defer_interrupts();
  if (RS232_OpenComport(kPort, 57600) != 0) return finish(JobEnd::reader_gone);
  CollectedReply reply;
  const JobEnd end = request_header(line, reply);
  if (end == JobEnd::interrupted) std::printf("\n%s", header_interrupted_line().c_str());
  if (end != JobEnd::done) return finish(end);
  if (!reply_has_lines(reply.text)) std::printf("%s\n", no_answer_line().c_str());
  header = show_header(reply, game_title);
  return finish(JobEnd::done);
}

// The ROM (`rom` true) or the save RAM to the file the console would name.
EMSCRIPTEN_KEEPALIVE int page_dump(int rom) {
  defer_interrupts();
  set_progress_style(ProgressStyle::bar, stderr);
  const char *extension = rom != 0 ? ".gb" : ".sav";
  std::printf("\nDumping %s to %s%s... ", rom != 0 ? "ROM" : "RAM", image_stem(game_title).c_str(),
              extension);
  DumpOutcome outcome;
  const JobEnd end = write_to_file(line, image_file_name(game_title, extension),
                                   rom != 0 ? protocol::READ_ROM : protocol::READ_RAM,
                                   rom != 0 ? ImageKind::rom : ImageKind::save_ram, header, {},
                                   &outcome);
  image_file = outcome.file;
  return finish(end);
}

// The file the last dump made; "" when it made none.
EMSCRIPTEN_KEEPALIVE const char *page_image_file() { return image_file.c_str(); }

}  // extern "C"
