#include "ravelquist/commands/image_report.h"

#include <cstdio>

#include "host/host_clock.h"
#include "ravelquist/images/dump_report.h"
#include "ravelquist/settings.h"
#include "ravelquist/version.h"

std::optional<std::string> report_image(ImageKind kind, const DumpOutcome &outcome,
                                        const std::string &header_text) {
  if (outcome.file.empty()) return std::nullopt;
  const ReportContext context{"Ravelquist " RAVELQUIST_VERSION, port_name, header_text,
                              local_now()};
  std::string error;
  const std::string name = write_dump_report(kind, outcome, context, error);
  if (!error.empty()) {
    std::printf("\nCould not write the report %s: %s.", name.c_str(), error.c_str());
    return std::nullopt;
  }
  std::printf("\nReport: %s.", name.c_str());
  return name;
}
