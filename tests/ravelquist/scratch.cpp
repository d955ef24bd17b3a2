#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/ravelquist-unit-XXXXXX";
  const char *made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  path_ = made;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool file_exists(const std::string &path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string output_of(const std::function<void()> &action) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

void set_input(const std::string &text) {
  static int counter = 0;
  std::string path = "/tmp/ravelquist-unit-input-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter++);
  write_file(path, text);
  if (std::freopen(path.c_str(), "rb", stdin) == nullptr) std::abort();
  std::remove(path.c_str());
}
