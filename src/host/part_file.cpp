#include "host/part_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// More runs than anyone starts at once on one name.
constexpr int kPartNames = 100;

std::string part_name(const std::string &name, int number) {
  return number == 1 ? name + ".part" : name + "." + std::to_string(number) + ".part";
}

}  // namespace

PartFile::PartFile(const std::string &name) {
  for (int number = 1; number <= kPartNames; ++number) {
    name_ = part_name(name, number);
    const FileClaim claim = claim_file(name_);
    if (claim.removed_leftover) leftovers_.push_back(name_);
    if (claim.outcome == FileClaim::made) {
      file_ = claim.file;
      return;
    }
    if (claim.outcome == FileClaim::refused) {
      reason_ = claim.reason;
      return;
    }
  }
  name_ = part_name(name, 1);
  reason_ = "it and the " + std::to_string(kPartNames - 1) +
            " names after it are held by other programs";
}

PartFile::PartFile(PartFile &&other) noexcept
    : file_(other.file_),
      name_(std::move(other.name_)),
      reason_(std::move(other.reason_)),
      leftovers_(std::move(other.leftovers_)),
      placed_(other.placed_) {
  other.file_ = nullptr;
}

PartFile::~PartFile() { close(); }

void PartFile::close() {
  if (file_ == nullptr) return;
  if (!placed_) remove_file(name_);
  std::fclose(file_);
  file_ = nullptr;
}

std::string PartFile::flush() {
  errno = 0;
  if (std::fflush(file_) == 0) return "";
  return errno != 0 ? std::strerror(errno) : "the system gave no reason";
}

FileChange PartFile::move_to(const std::string &to, Replacing replacing) {
  const FileChange change = rename_file(name_, to, replacing);
  if (change.outcome == FileChange::done) {
    name_ = to;
    placed_ = true;
  }
  return change;
}

std::string leftover_removed_line(const std::string &name) {
  return "Removed the leftover " + name + ": no running program held it.";
}
