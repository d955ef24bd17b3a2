#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ravelquist/job_end.h"
#include "ravelquist/known_good/read_back.h"
#include "ravelquist/link/reader_line.h"

// Reads the save RAM back as its dump does, into no file, and prints one
// line: whether it holds `expected`, what the cartridge should hold now,
// byte for byte, or why it was not checked. `comparison`, when given,
// receives that result when the read-back was compared, and `lines` the
// line printed.
JobEnd read_save_back(ReaderLine &line, const std::vector<unsigned char> &expected,
                      std::optional<ReadBackComparison> *comparison = nullptr,
                      std::vector<std::string> *lines = nullptr);
