/*
 * Gathers the reader's name, the header and the local time around a dump's outcome, has
 * write_dump_report write them, and tells how that went.
 */
#include "ravelquist/jobs/image_report.h"

#include "host/host_clock.h"
#include "host/part_file.h"
#include "ravelquist/images/dump_report.h"
#include "ravelquist/version.h"

std::optional<std::string> report_image(ImageKind kind, const DumpOutcome &outcome,
                                        const CartridgeHeader &header,
                                        const ReaderLine &line, JobEvents &events) {
  // An empty name means no image was kept.
  if (outcome.file.empty()) return std::nullopt;
  const ReportContext context{"Ravelquist " RAVELQUIST_VERSION, line.name, header,
                              local_now()};
  const ReportWrite report = write_dump_report(kind, outcome, context);
  // Told before the error test, so removed leftovers are named even when the report itself fails.
  for (const std::string &leftover : report.leftovers_removed) {
    events.say(LineKind::report, leftover_removed_line(leftover));
  }
  if (!report.error.empty()) {
    events.say(LineKind::report,
               "Could not write the report " + report.name + ": " + report.error + ".");
    return std::nullopt;
  }
  events.say(LineKind::report, "Report: " + report.name + ".");
  return report.name;
}
