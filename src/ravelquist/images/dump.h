#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "ravelquist/images/dump_outcome.h"
#include "ravelquist/images/image_check.h"
#include "ravelquist/link/job_end.h"
#include "ravelquist/link/job_events.h"
#include "ravelquist/known_good/known_good_list.h"
#include "ravelquist/link/header.h"
#include "ravelquist/link/reader_line.h"

// Sends `command` ("READROM\n" or "READRAM\n") on `line` and writes every
// byte the reader sends until it falls silent into a ".part" of this run's
// own (see PartFile), its progress told to `events`; a folder at its name
// means nothing is asked of the reader. Then it judges the image against
// `header` and decides where it goes, and tells `events` what it found, in
// lines after the progress. It replaces an earlier `file_name` only when it
// can be trusted; otherwise the earlier file stays as it was and the bytes
// received are kept as "<file_name>.bad". An interrupted dump keeps nothing.
// A ROM image that the header's checks trust is looked up in `known_good`,
// which gives one more line. A trusted image whose earlier file holds other
// bytes first moves that file to a dated name of its own, with one line.
// Gives what the dump made, its hashes and how its stream ended included.
//
// With `passes` of 2 or 3 the reader is asked that many times, each pass's
// progress under its number; the first pass makes the image, the others
// are compared with it, and an image whose passes differ is not trusted.
//
// With `dated_at`, the image is a copy of its own (the save kept before a
// write) under a dated name of `file_name` for that time, which it never
// takes from another file (see move_to_dated_name); one that cannot be
// trusted is kept as that name's ".bad", and nothing at all when it is empty.
DumpOutcome write_to_file(ReaderLine &line, JobEvents &events, const std::string &file_name,
                          const char *command, ImageKind kind, const HeaderCodes &header,
                          const std::vector<KnownGoodList> &known_good, int passes = 1,
                          const std::optional<LocalTime> &dated_at = std::nullopt);
