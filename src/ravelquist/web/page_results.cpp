/*
 * Passes a finished dump on to the page: first the image's header fields, then the hashes and the
 * lists' verdict, then the files to offer. The JSON object is built last from the job, the round
 * and the findings, and is written beside the image. Each stage needs more than the one before, so
 * a job without a dump or without a file stops early.
 */
#include "ravelquist/web/page_results.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "host/part_file.h"
#include "ravelquist/cli/command_json.h"
#include "ravelquist/images/dump_report.h"

// web/results.js's showImageHeader (the fields as [[key, value], ...]) and
// offerFile; app.js's showResult.
EM_JS(void, page_show_image_header, (const char *fields), {
  Module.page.showImageHeader(JSON.parse(UTF8ToString(fields)));
});
EM_JS(void, page_offer_file, (const char *label, const char *name), {
  Module.page.offerFile(UTF8ToString(label), UTF8ToString(name));
});
EM_JS(void, page_show_list_verdict, (const char *value), {
  Module.page.showResult("Known-good lists", UTF8ToString(value));
});

namespace {

// The image's header fields; none but after a ROM dump.
void show_header_fields(ImageKind kind, const DumpOutcome *dump, const HeaderCodes &codes) {
  // Stays an empty array when there is nothing to show, and is still sent, so the page is told of
  // that too.
  nlohmann::json fields = nlohmann::json::array();
  if (dump != nullptr && kind == ImageKind::rom) {
    for (const ReportField &field : image_header_fields(kind, *dump, codes)) {
      fields.push_back({field.key, field.value});
    }
  }
  // A title may hold any byte.
  page_show_image_header(fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                             .c_str());
}

// "<image>.json" beside the image, written as the report is; its name, or
// "" when it could not be written.
std::string write_json_file(const std::string &image, const std::string &object) {
  // The suffix is added to the whole name: "x.gb" gives "x.gb.json", so a ROM and a save of the
  // same title keep separate objects.
  const std::string name = image + ".json";
  PartFile part(name);
  if (part.stream() == nullptr) return "";
  FileResult step = part.write(object);
  if (step.ok()) step = part.flush();
  // The move comes last and only after a successful write and flush, so an incomplete object never
  // takes the final name.
  if (step.ok()) step = part.move_to(name, Replacing::allowed);
  return step.ok() ? name : "";
}

}  // namespace

void show_image_results(ImageKind kind, const DumpJob &job, const PageRound &round,
                        const std::string &command, const std::vector<std::string> &findings) {
  // Called before the return below, so that a job without a dump also reaches the page's header
  // display.
  show_header_fields(kind, job.dump ? &*job.dump : nullptr, round.header.codes);
  if (!job.dump) return;
  const DumpOutcome &dump = *job.dump;
  show_dump_results(dump);
  page_show_list_verdict(known_good_text(kind, dump).c_str());
  if (dump.file.empty()) return;
  if (job.report) page_offer_file("Report", job.report->c_str());

  CommandRecord record;
  record.command = command;
  record.port = page_line().name;
  record.exit_status = job.exit_status;
  // page_read_header resets the header but keeps game_title, so without received codes the title
  // could belong to an earlier read; both are then left out.
  if (round.header.codes.received) {
    record.title = round.game_title;
    record.header = round.header.codes;
  }
  record.file = dump.file;
  record.bytes = dump.bytes;
  record.expected_bytes = dump.expected_bytes;
  record.dump = dump;
  record.findings = findings;
  record.report = job.report;
  const std::string json_file = write_json_file(dump.file, command_json(record));
  // A failed write only means that no JSON is offered; the results already shown stand.
  if (!json_file.empty()) page_offer_file("JSON", json_file.c_str());
}
