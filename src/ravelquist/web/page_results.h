// What the page shows and offers after a dump beyond its lines: the lists'
// verdict among the results, the image's own header, and its report and
// JSON object as files beside the image.
#pragma once

#include <string>
#include <vector>

#include "ravelquist/jobs/dump_image.h"
#include "ravelquist/web/page_session.h"

// `command` is the one-shot command the dump stands for ("dump-rom"), as
// its JSON object names it; `findings` are the lines the dump said that the
// object holds.
void show_image_results(ImageKind kind, const DumpJob &job, const PageRound &round,
                        const std::string &command, const std::vector<std::string> &findings);
