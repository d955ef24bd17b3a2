#include "ravelquist/web/page_session.h"

#include <emscripten.h>

#include "host/host.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/link/rest_of_dump.h"
#include "ravelquist/web/page_events.h"

// web/app.js's showResult.
EM_JS(void, page_show_result, (const char *name, const char *value), {
  Module.page.showResult(UTF8ToString(name), UTF8ToString(value));
});

namespace {

constexpr int kPort = 0;  // the page's one port, whichever index

}  // namespace

JobEvents &page_events() {
  static PageEvents events;
  return events;
}

ReaderLine &page_line() {
  static ReaderLine line{kPort, "the page's port"};
  return line;
}

PageRound &page_round() {
  static PageRound round;
  return round;
}

void show_dump_results(const DumpOutcome &dump) {
  page_show_result("Trusted", dump.trusted ? "yes" : "no");
  if (!dump.digest) return;
  const DumpDigest &digest = *dump.digest;
  page_show_result("CRC32", crc32_hex(digest.crc32).c_str());
  page_show_result("MD5", hex_digest(digest.md5.data(), digest.md5.size()).c_str());
  page_show_result("SHA-1", hex_digest(digest.sha1.data(), digest.sha1.size()).c_str());
  page_show_result("SHA-256", hex_digest(digest.sha256.data(), digest.sha256.size()).c_str());
}

int finish_page_job(JobEnd end, JobEvents &events) {
  if (end == JobEnd::reader_gone) {
    events.say(LineKind::reader_gone, reader_gone_line(page_line()));
  } else if (end == JobEnd::interrupted) {
    await_rest_of_dump(page_line(), events);
    // Waited for once: whatever still comes is the next job's stale input,
    // even should that job be stopped before it looks at the line.
    page_line().rest_to_come = 0;
  }
  restore_interrupts();
  return exit_status(end);
}
