#pragma once
// Each test's own folder, and the file helpers the tests use on it.
#include <filesystem>
#include <string>

// An empty folder for the running test, under the build tree, named after
// the test and the lane; what an earlier run left there is removed first.
std::filesystem::path fresh_scratch_folder(const std::string &lane);

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &bytes);
