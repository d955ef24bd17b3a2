// The page's calls to the reader: Connect's header and the dumps, as the
// menu runs them. The page calls these through ccall (async: the jobs
// pause). The image stays in the memory file system, under the name the
// console gives it, for the page to offer as a download.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>

#include "host/host.h"
#include "ravelquist/cli/console_events.h"
#include "ravelquist/cli/port_list.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/jobs/checks.h"
#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/jobs/header_query.h"
#include "ravelquist/web/page_lists.h"
#include "ravelquist/web/page_results.h"
#include "ravelquist/web/page_session.h"
#include "rs232/rs232.h"

namespace {

std::string image_file;

}  // namespace

// Runs as the module loads, before any job.
int main() {
  host_start();
  return 0;
}

extern "C" {

// The 2 s pause and the header, as each round of the menu begins.
EMSCRIPTEN_KEEPALIVE int page_read_header() {
  defer_interrupts();
  // Until a read ends, this round has no header: the jobs on the cartridge
  // refuse, as in the menu's round.
  PageRound &round = page_round();
  round.header = CartridgeHeader{};
  if (RS232_OpenComport(page_line().port, 57600) != 0) {
    page_events().say(LineKind::before_job, "Can not open comport");
    restore_interrupts();
    return 1;
  }
  const HeaderQuery query = query_header(page_line(), page_events());
  if (query.end == JobEnd::done) {
    round.header = query.header;
    if (round.header.title) round.game_title = *round.header.title;
  }
  return finish_page_job(query.end);
}

// The ROM (`rom` true) or the save RAM, as the menu's options 1 and 2, with
// the known-good lists and the report, as --report asks.
EMSCRIPTEN_KEEPALIVE int page_dump(int rom) {
  defer_interrupts();
  const PageRound &round = page_round();
  const ImageKind kind = rom != 0 ? ImageKind::rom : ImageKind::save_ram;
  const DumpRequest request{kind, image_file_name(round.game_title, rom != 0 ? ".gb" : ".sav")};
  Checks checks;
  checks.known_good = page_known_good_lists();
  checks.report_images = true;
  JsonEvents events(page_events());
  const DumpJob job =
      dump_image(page_line(), events, round.header, round.game_title, request, checks);
  image_file = job.dump ? job.dump->file : "";
  // The JSON object's findings end with the reader gone, as the command's do.
  const int status = finish_page_job(job.end, events);
  show_image_results(kind, job, round, rom != 0 ? "dump-rom" : "dump-save", events.findings());
  return status;
}

// The usual reader chips as the filters of the browser's port chooser, in
// JSON: [{"usbVendorId": 6790, "usbProductId": 29987}, ...].
EMSCRIPTEN_KEEPALIVE const char *page_reader_chip_filters() {
  static const std::string filters = [] {
    nlohmann::json list = nlohmann::json::array();
    for (const ReaderChipIds &ids : reader_chip_ids()) {
      nlohmann::json filter = {{"usbVendorId", ids.vendor}};
      if (ids.product) filter["usbProductId"] = *ids.product;
      list.push_back(filter);
    }
    return list.dump();
  }();
  return filters.c_str();
}

// The file the last dump made; "" when it made none.
EMSCRIPTEN_KEEPALIVE const char *page_image_file() { return image_file.c_str(); }

}  // extern "C"
