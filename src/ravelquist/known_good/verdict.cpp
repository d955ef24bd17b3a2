/*
 * Decides what the loaded lists say of a dump and words it as one line. Entries with the dump's
 * size and CRC32 are gathered from all lists, then tried in order: a good entry whose SHA-1
 * agrees, a bad-dump entry whose SHA-1 agrees, and last an entry whose SHA-1 differs. The search
 * needs each list's entries sorted by size, then CRC32.
 */
#include "ravelquist/known_good/verdict.h"

#include <algorithm>

#include "ravelquist/text/shown_text.h"

namespace {

// Points into the caller's lists, so it is valid only while those stay in place and unchanged.
struct Candidate {
  const KnownGoodEntry *entry;
  const KnownGoodList *list;
};

bool sha1_agrees(const KnownGoodEntry &entry, const DumpDigest &dump) {
  // An entry without a SHA-1 cannot contradict the dump, so size and CRC32 alone decide for it.
  return !entry.sha1 || *entry.sha1 == dump.sha1;
}

// Orders entries and keys alike, for the search over a list's sorted entries.
struct BySizeAndCrc {
  // equal_range compares both ways round, entry with key and key with entry, so both overloads are
  // needed.
  bool operator()(const KnownGoodEntry &entry, const LookupKey &key) const {
    return lookup_key(entry) < key;
  }
  bool operator()(const LookupKey &key, const KnownGoodEntry &entry) const {
    return key < lookup_key(entry);
  }
};

// The entries of every list with the dump's size and CRC32, in list order.
std::vector<Candidate> candidates(const std::vector<KnownGoodList> &lists, const DumpDigest &dump) {
  std::vector<Candidate> found;
  const LookupKey key{dump.size, dump.crc32};
  for (const KnownGoodList &list : lists) {
    const auto range =
        std::equal_range(list.entries.begin(), list.entries.end(), key, BySizeAndCrc());
    for (auto it = range.first; it != range.second; ++it) found.push_back({&*it, &list});
  }
  return found;
}

}  // namespace

std::optional<KnownGoodMatch> known_good_match(const std::vector<KnownGoodList> &lists,
                                               const DumpDigest &dump) {
  if (lists.empty()) return std::nullopt;
  const std::vector<Candidate> found = candidates(lists, dump);
  // Looking through all candidates for a good one first lets a good entry in a later list win over
  // a bad-dump entry in an earlier one.
  const auto good = std::find_if(found.begin(), found.end(), [&](const Candidate &c) {
    return sha1_agrees(*c.entry, dump) && !c.entry->bad_dump;
  });
  if (good != found.end()) {
    return KnownGoodMatch{KnownGoodVerdict::verified, good->entry->game, good->list->file,
                          good->entry->rom};
  }
  const auto bad = std::find_if(found.begin(), found.end(),
                                [&](const Candidate &c) { return sha1_agrees(*c.entry, dump); });
  if (bad != found.end()) {
    return KnownGoodMatch{KnownGoodVerdict::bad_dump, bad->entry->game, bad->list->file,
                          bad->entry->rom};
  }
  if (!found.empty()) {
    // Every candidate left here has a SHA-1 that differs, so the first one, from the earliest
    // list, is named.
    return KnownGoodMatch{KnownGoodVerdict::sha1_mismatch, found.front().entry->game,
                          found.front().list->file, found.front().entry->rom};
  }
  // Lists were loaded but none has this size and CRC32. The default verdict is not_listed, which
  // callers can tell from the empty result for no lists.
  return KnownGoodMatch{};
}

std::string known_good_line(const KnownGoodMatch &match, const DumpDigest &dump) {
  switch (match.verdict) {
    case KnownGoodVerdict::verified:
      return "Verified: " + shown(match.game) + " (" + shown(match.list) + ").";
    case KnownGoodVerdict::bad_dump:
      return "Matches " + shown(match.game) + ", which the list marks as a bad dump.";
    case KnownGoodVerdict::sha1_mismatch:
      return "CRC32 matches " + shown(match.game) +
             " but SHA-1 does not: treat this as a bad read.";
    case KnownGoodVerdict::not_listed:
      // Leaves the switch for the line below, which gives the dump's own hashes since there is no
      // entry to name.
      break;
  }
  return "Not in the known-good lists: CRC32 " + crc32_hex(dump.crc32) + ", SHA-1 " +
         hex_digest(dump.sha1.data(), dump.sha1.size()) +
         ". A bad read, or a cartridge the lists do not know.";
}

std::optional<std::string> known_good_verdict(const std::vector<KnownGoodList> &lists,
                                              const DumpDigest &dump) {
  const std::optional<KnownGoodMatch> match = known_good_match(lists, dump);
  if (!match) return std::nullopt;
  return known_good_line(*match, dump);
}
