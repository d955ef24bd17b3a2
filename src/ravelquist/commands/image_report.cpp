/*
 * Writes the report that goes with a dump and tells on the console whether that worked.
 */
#include "ravelquist/commands/image_report.h"

#include <cstdio>

#include "host/host_clock.h"
#include "host/part_file.h"
#include "ravelquist/images/dump_report.h"
#include "ravelquist/settings.h"
#include "ravelquist/version.h"

std::optional<std::string> report_image(ImageKind kind, const DumpOutcome &outcome,
                                        const std::string &header_text) {
  // Without an image file there is nothing to report on, and nothing is printed.
  if (outcome.file.empty()) return std::nullopt;
  const ReportContext context{"Ravelquist " RAVELQUIST_VERSION, port_name, header_text,
                              local_now()};
  const ReportWrite report = write_dump_report(kind, outcome, context);
  for (const std::string &leftover : report.leftovers_removed) {
    std::printf("\n%s", leftover_removed_line(leftover).c_str());
  }
  // A failed report costs only the report: run_dump stores nullopt and takes its status from the
  // outcome alone.
  if (!report.error.empty()) {
    std::printf("\nCould not write the report %s: %s.", report.name.c_str(),
                report.error.c_str());
    return std::nullopt;
  }
  std::printf("\nReport: %s.", report.name.c_str());
  return report.name;
}
