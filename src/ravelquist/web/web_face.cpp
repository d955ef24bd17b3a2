// The page's face over the jobs: the sink the page shows their lines and
// progress through, and the calls its buttons make. Connect reads the
// header, the dump buttons run the dump job as the menu does, and Stop is
// the interrupt. The page calls these through ccall (async: the jobs pause).
// The image stays in the memory file system, under the name the console
// gives it, for the page to offer as a download.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "host/host.h"
#include "host/host_clock.h"
#include "ravelquist/cli/port_list.h"
#include "ravelquist/cli/progress_bar.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/jobs/checks.h"
#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/jobs/header_query.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "rs232/rs232.h"

// What the page shows: web/app.js's showLine, showProgress and showResult.
EM_JS(void, page_show_line, (int header, const char *text), {
  Module.page.showLine(header !== 0, UTF8ToString(text));
});
EM_JS(void, page_show_progress, (const char *text), {
  Module.page.showProgress(UTF8ToString(text));
});
EM_JS(void, page_show_result, (const char *name, const char *value), {
  Module.page.showResult(UTF8ToString(name), UTF8ToString(value));
});

namespace {

constexpr int kPort = 0;  // the page's one port, whichever index
constexpr long long kRedrawMs = 100;

// The console's lines and its bar's text, without the places the console
// gives them on a terminal.
class PageEvents final : public JobEvents {
 public:
  void line(const JobLine &line) override {
    page_show_line(line.kind == LineKind::header ? 1 : 0, line.text.c_str());
  }

  void transfer_started(std::optional<long long> total, const std::string &label) override {
    total_ = total;
    label_ = label;
    done_ = 0;
    started_ms_ = monotonic_ms();
    drawn_ms_.reset();
    page_show_progress(progress_bar_line(0, total_, 0, std::nullopt, label_).c_str());
  }

  void transfer_progress(int, long long counted) override {
    done_ += counted;
    const long long now = monotonic_ms();
    if (drawn_ms_ && now - *drawn_ms_ < kRedrawMs) return;
    drawn_ms_ = now;
    page_show_progress(
        progress_bar_line(done_, total_, now - started_ms_, std::nullopt, label_).c_str());
  }

  void transfer_finished() override {
    const long long elapsed = monotonic_ms() - started_ms_;
    page_show_progress(progress_summary_line(done_, elapsed, std::nullopt, label_).c_str());
  }

  // The page does not write to the cartridge yet.
  Answer confirm(const std::string &) override { return Answer::no; }

 private:
  std::optional<long long> total_;
  std::string label_;
  long long done_ = 0;
  long long started_ms_ = 0;
  std::optional<long long> drawn_ms_;
};

PageEvents events;
ReaderLine line{kPort, "the page's port"};
CartridgeHeader header;
// The last title that came as printable text names the images, as in the menu.
std::string game_title;
std::string image_file;

void show_results(const DumpOutcome &dump) {
  page_show_result("Trusted", dump.trusted ? "yes" : "no");
  if (!dump.digest) return;
  const DumpDigest &digest = *dump.digest;
  page_show_result("CRC32", crc32_hex(digest.crc32).c_str());
  page_show_result("MD5", hex_digest(digest.md5.data(), digest.md5.size()).c_str());
  page_show_result("SHA-1", hex_digest(digest.sha1.data(), digest.sha1.size()).c_str());
  page_show_result("SHA-256", hex_digest(digest.sha256.data(), digest.sha256.size()).c_str());
}

// The status the console would end with; the page goes on either way.
int finish(JobEnd end) {
  if (end == JobEnd::reader_gone) events.say(LineKind::reader_gone, reader_gone_line(line));
  restore_interrupts();
  return exit_status(end);
}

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
  if (RS232_OpenComport(kPort, 57600) != 0) {
    events.say(LineKind::before_job, "Can not open comport");
    restore_interrupts();
    return 1;
  }
  const HeaderQuery query = query_header(line, events);
  if (query.end == JobEnd::done) {
    header = query.header;
    if (header.title) game_title = *header.title;
  }
  return finish(query.end);
}

// The ROM (`rom` true) or the save RAM, as the menu's options 1 and 2.
EMSCRIPTEN_KEEPALIVE int page_dump(int rom) {
  defer_interrupts();
  const ImageKind kind = rom != 0 ? ImageKind::rom : ImageKind::save_ram;
  const DumpRequest request{kind, image_file_name(game_title, rom != 0 ? ".gb" : ".sav")};
  const DumpJob job = dump_image(line, events, header, game_title, request, Checks{});
  image_file = job.dump ? job.dump->file : "";
  if (job.dump) show_results(*job.dump);
  return finish(job.end);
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
