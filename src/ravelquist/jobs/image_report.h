#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/images/image_check.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// --report: writes "<image>.txt" beside the image the dump kept, and one line
// that names it or says why it could not be written. The report's name when
// it was written; nothing when no image was kept.
std::optional<std::string> report_image(ImageKind kind, const DumpOutcome &outcome,
                                        const std::vector<std::string> &header_lines,
                                        const ReaderLine &line, JobEvents &events);
