#include "ravelquist/known_good/verdict.h"

#include <algorithm>
#include <cstdio>

#include "ravelquist/shown_text.h"

namespace {

struct Candidate {
  const KnownGoodEntry *entry;
  const KnownGoodList *list;
};

std::string hex(const unsigned char *bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

bool sha1_agrees(const KnownGoodEntry &entry, const DumpDigest &dump) {
  return !entry.sha1 || *entry.sha1 == dump.sha1;
}

// Orders entries and keys alike, for the search over a list's sorted entries.
struct BySizeAndCrc {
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

std::optional<std::string> known_good_verdict(const std::vector<KnownGoodList> &lists,
                                              const DumpDigest &dump) {
  if (lists.empty()) return std::nullopt;
  const std::vector<Candidate> found = candidates(lists, dump);
  const auto good = std::find_if(found.begin(), found.end(), [&](const Candidate &c) {
    return sha1_agrees(*c.entry, dump) && !c.entry->bad_dump;
  });
  if (good != found.end())
    return "Verified: " + shown(good->entry->game) + " (" + shown(good->list->file) + ").";
  const auto bad = std::find_if(found.begin(), found.end(),
                                [&](const Candidate &c) { return sha1_agrees(*c.entry, dump); });
  if (bad != found.end())
    return "Matches " + shown(bad->entry->game) + ", which the list marks as a bad dump.";
  if (!found.empty())
    return "CRC32 matches " + shown(found.front().entry->game) +
           " but SHA-1 does not: treat this as a bad read.";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(dump.crc32));
  return std::string("Not in the known-good lists: CRC32 ") + crc + ", SHA-1 " +
         hex(dump.sha1.data(), dump.sha1.size()) +
         ". A bad read, or a cartridge the lists do not know.";
}
