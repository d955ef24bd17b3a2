#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/known_good_list.h"

// What the lists make of a dump, for scripts and reports.
enum class KnownGoodVerdict { verified, bad_dump, sha1_mismatch, not_listed };
struct KnownGoodMatch {
  KnownGoodVerdict verdict = KnownGoodVerdict::not_listed;
  std::string game;  // the entry matched; empty when not listed
  std::string list;  // the list it is in
  std::string rom{};  // the entry's file name in the list
};

// Nothing when no list was loaded.
std::optional<KnownGoodMatch> known_good_match(const std::vector<KnownGoodList> &lists,
                                               const DumpDigest &dump);

// The one line that says what the lists make of a dump, looked up by size
// and CRC32 and confirmed by SHA-1 where the entry has one. Nothing when no
// list was loaded.
std::optional<std::string> known_good_verdict(const std::vector<KnownGoodList> &lists,
                                              const DumpDigest &dump);
std::string known_good_line(const KnownGoodMatch &match, const DumpDigest &dump);
