#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/images/image_check.h"
#include "ravelquist/images/read_passes.h"
#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/verdict.h"
#include "ravelquist/link/job_end.h"

// Where a dump's image went.
enum class ImagePlace {
  none,        // nothing was kept
  own_name,    // under the name it was dumped to
  dated_copy,  // under a dated name of its own: the save kept before a write
  bad,         // as "<name>.bad", beside the earlier image it must not replace
  part,        // as its ".part", since it could not take its name
};

// What one dump made, for the commands' JSON and the reports; the lines are
// the ones the dump printed.
struct DumpOutcome {
  JobEnd end = JobEnd::done;  // how the stream ended
  std::string file;  // where the image is now; empty when none was kept
  ImagePlace place = ImagePlace::none;
  long long bytes = 0;
  std::optional<long long> expected_bytes;
  std::optional<DumpDigest> digest;      // empty when libgcrypt refused the hashes
  std::vector<std::string> findings;     // every line printed after the progress
  bool trusted = false;                  // and written under its own name
  bool file_failed = false;  // it could not be written, or not put under its name
  std::optional<KnownGoodMatch> known_good;  // empty: not looked up
  std::optional<std::string> kept_earlier_as;
  ImageTally tally;  // the image (the first pass's bytes) and their sum
  PassesAgreement passes;
  std::optional<bool> blank;  // a save of only 0xFF or only 0x00 bytes; empty for a ROM
  long long transfer_ms = 0;  // of all passes
};
