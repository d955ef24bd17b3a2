// The simulator's file reading, for the Windows build's tests: they make
// every camera save in memory and never load a cartridge from a file.
#include <stdexcept>

#include "simulator/file_io.h"

namespace sim {

namespace {

[[noreturn]] void no_files(const std::string &path) {
  throw std::logic_error("the tests' simulator reads no files, not even " + path);
}

}  // namespace

Bytes read_file(const std::string &path) { no_files(path); }

std::optional<Bytes> read_file_if_present(const std::string &path) { no_files(path); }

}  // namespace sim
