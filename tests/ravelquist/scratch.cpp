#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

// Windows removes no file that is open: there the file that standard input
// reads is removed once the next takes its place, or at the end.
fs::path input_still_open;

}  // namespace

// In the system's folder for temporary files (TMPDIR or /tmp; TEMP on
// Windows). create_directory makes a name that no other test process holds,
// or says that one does; the random part only makes a clash rare.
ScratchDir::ScratchDir() {
  std::random_device random;
  fs::path made;
  do {
    made = fs::temp_directory_path() /
           ("ravelquist-unit-" + std::to_string(random() % 1000000000));
  } while (!fs::create_directory(made));
  path_ = made.u8string();
  previous_ = fs::current_path().u8string();
  fs::current_path(made);
}

ScratchDir::~ScratchDir() {
  fs::current_path(fs::u8path(previous_));
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_), ignored);
}

std::string read_file(const std::string &path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(fs::u8path(path), std::ios::binary) << bytes;
}

bool file_exists(const std::string &path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(fs::u8path(path), ignored));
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
  const fs::path path = fs::temp_directory_path() / ("ravelquist-unit-input-" +
                                                     std::to_string(getpid()) + "-" +
                                                     std::to_string(counter++));
  std::ofstream(path, std::ios::binary) << text;
  if (std::freopen(path.string().c_str(), "rb", stdin) == nullptr) std::abort();
  std::error_code in_use;
  if (!input_still_open.empty()) fs::remove(input_still_open, in_use);
  input_still_open.clear();
  if (fs::remove(path, in_use)) return;
  static bool removed_at_exit = false;
  if (!removed_at_exit) {
    std::atexit([] {
      std::fclose(stdin);
      std::error_code ignored;
      fs::remove(input_still_open, ignored);
    });
    removed_at_exit = true;
  }
  input_still_open = path;
}
