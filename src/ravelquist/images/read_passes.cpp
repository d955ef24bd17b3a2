/*
 * Marks each position where a later pass differs from the first and sums the marks up in a
 * sentence. For each pass the caller runs start_pass, add for its blocks in order, then end_pass.
 * Marks outlast a pass, so a byte wrong in two passes counts once.
 */
#include "ravelquist/images/read_passes.h"

#include <algorithm>

void PassComparison::mark(std::size_t at) {
  if (differs_.size() <= at) differs_.resize(at + 1, false);
  differs_[at] = true;
}

void PassComparison::add(const unsigned char *block, int count) {
  for (int taken = 0; taken < count; ++taken, ++at_) {
    // The size test comes first, so that bytes beyond the first pass's end are never looked up in
    // it.
    if (at_ >= first_.size() || first_[at_] != block[taken]) mark(at_);
  }
}

void PassComparison::end_pass() {
  // With 100 bytes in `first_` and a pass of 98, bytes 98 and 99 are marked.
  for (std::size_t lacking = at_; lacking < first_.size(); ++lacking) mark(lacking);
  ++passes_;
}

PassesAgreement PassComparison::agreement() const {
  PassesAgreement agreement;
  agreement.passes = passes_;
  const auto first = std::find(differs_.begin(), differs_.end(), true);
  if (first != differs_.end()) {
    agreement.first_difference = static_cast<std::size_t>(first - differs_.begin());
  }
  agreement.differing = static_cast<std::size_t>(std::count(differs_.begin(), differs_.end(), true));
  return agreement;
}

std::optional<std::string> passes_finding(const PassesAgreement &agreement) {
  if (!agreement.first_difference) return std::nullopt;
  return "The reads differ from byte " + std::to_string(*agreement.first_difference) + " on (" +
         std::to_string(agreement.differing) +
         " bytes differ): a loose contact or a dirty cartridge. Clean the contacts and dump again.";
}
