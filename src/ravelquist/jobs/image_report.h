#pragma once
#include <optional>
#include <string>

#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/images/image_check.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/link/reader_line.h"

// --report: writes "<image>.txt" beside the image the dump kept, and one line
// that names it or says why it could not be written. The report's name when
// it was written; nothing when no image was kept.
std::optional<std::string> report_image(ImageKind kind, const DumpOutcome &outcome,
                                        const CartridgeHeader &header,
                                        const ReaderLine &line, JobEvents &events);
