#pragma once
// Small aids shared by the unit tests.
#include <functional>
#include <string>

// A fresh folder that is the working directory for the test's lifetime; its
// path is UTF-8, as the program takes paths.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// What `action` prints on standard output.
std::string output_of(const std::function<void()> &action);

// Feeds `text` to standard input for what follows.
void set_input(const std::string &text);
