#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/known_good_list.h"

// The one line that says what the lists make of a dump, looked up by size
// and CRC32 and confirmed by SHA-1 where the entry has one. Nothing when no
// list was loaded.
std::optional<std::string> known_good_verdict(const std::vector<KnownGoodList> &lists,
                                              const DumpDigest &dump);
