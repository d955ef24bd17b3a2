#pragma once
// A light Wine prefix for one test: its own registry and dosdevices, the
// shared prefix's drive_c, and a wineserver of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class WinePrefix {
 public:
  explicit WinePrefix(const std::filesystem::path &folder) : folder_(folder) {}
  ~WinePrefix();  // ends the prefix's wineserver, so nothing lingers after the test

  // Lays the prefix out from the shared one, which the wine.prefix test makes.
  testing::AssertionResult build();

  // Makes COM`number` lead to `device`; before the first program starts,
  // because wineserver reads the registry once.
  void set_port(int number, const std::string &device);

  // Points Wine's socket folder (TMPDIR), HOME and the XDG folders beside
  // the prefix, so that a run leaves nothing in /tmp or the home folder.
  std::vector<std::string> environment() const;

 private:
  std::filesystem::path host_folder() const;

  std::filesystem::path folder_;
  bool built_ = false;
};
