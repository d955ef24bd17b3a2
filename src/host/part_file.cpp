/*
 * Claims a temporary name for output and holds the file open until it is moved, kept or dropped.
 * The constructor settles the name and the stream, writes go through that stream, and move_to
 * gives the file its final name. Unless move_to or keep has set placed_, closing removes the file.
 */
#include "host/part_file.h"

#include <cerrno>
#include <utility>

namespace {

// More runs than anyone starts at once on one name.
constexpr int kPartNames = 100;

}  // namespace

std::string part_name(const std::string &name, int number) {
  return number == 1 ? name + ".part" : name + "." + std::to_string(number) + ".part";
}

PartFile::PartFile(const std::string &name) {
  for (int number = 1; number <= kPartNames; ++number) {
    name_ = part_name(name, number);
    const FileClaim claim = claim_file(name_);
    if (claim.removed_leftover) leftovers_.push_back(name_);
    // Any outcome but held ends the search, a failure too; made_ then carries the reason.
    if (claim.outcome != FileResult::held) {
      file_ = claim.file;
      made_ = claim;
      return;
    }
  }
  // All 100 names were held: name_ goes back to the first, and the message counts the other 99.
  name_ = part_name(name, 1);
  made_ = FileResult{FileResult::held, "it and the " + std::to_string(kPartNames - 1) +
                                           " names after it are held by other programs"};
}

PartFile::PartFile(PartFile &&other) noexcept
    : file_(other.file_),
      name_(std::move(other.name_)),
      made_(std::move(other.made_)),
      leftovers_(std::move(other.leftovers_)),
      placed_(other.placed_) {
  // Otherwise the moved-from object's destructor would close the stream the new one owns.
  other.file_ = nullptr;
}

PartFile::~PartFile() { close(); }

void PartFile::close() {
  if (file_ == nullptr) return;
  if (!placed_) remove_file(name_);
  std::fclose(file_);
  file_ = nullptr;
}

FileResult PartFile::write(const std::string &bytes) {
  // Cleared so that a failure which sets no errno is not explained by an older one.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) {
    return FileResult{FileResult::done, ""};
  }
  return FileResult{FileResult::failed, reason_for_errno(errno)};
}

FileResult PartFile::flush() {
  errno = 0;
  if (std::fflush(file_) == 0) return FileResult{FileResult::done, ""};
  return FileResult{FileResult::failed, reason_for_errno(errno)};
}

FileResult PartFile::move_to(const std::string &to, Replacing replacing) {
  const FileResult change = rename_file(name_, to, replacing);
  if (change.ok()) {
    name_ = to;
    placed_ = true;
  }
  return change;
}

std::string leftover_removed_line(const std::string &name) {
  return "Removed the leftover " + name + ": no running program held it.";
}
