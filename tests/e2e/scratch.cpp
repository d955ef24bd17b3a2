/*
 * Gives a running test an empty folder of its own and moves whole files in and out as unaltered
 * bytes. A failed read looks like an empty file, while a failed write throws.
 */
#include "scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::filesystem::path fresh_scratch_folder(const std::string &lane) {
  // This is null outside a running test, so the folder cannot be asked for from a global
  // initialiser.
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char &c : name) {
    if (c == '/') c = '_';  // parameterised names hold slashes
  }
  std::filesystem::path folder = std::filesystem::path(E2E_SCRATCH_ROOT) / lane / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings out errors that buffering would hide until the destructor, which reports
  // none.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}
