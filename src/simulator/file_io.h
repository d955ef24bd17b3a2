#pragma once

#include <optional>
#include <string>

#include "simulator/bytes.h"

namespace sim {

// Each throws std::system_error naming the path when the file system refuses.
Bytes read_file(const std::string &path);
std::optional<Bytes> read_file_if_present(const std::string &path);

// Writes beside `path` and renames over it, so that a reader of `path` never
// sees half a file.
void replace_file(const std::string &path, const Bytes &bytes);

}  // namespace sim
