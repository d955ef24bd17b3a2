#pragma once
#include <optional>
#include <vector>

#include "ravelquist/job_end.h"
#include "ravelquist/known_good/read_back.h"

// Reads the save RAM back as its dump does, into no file, and prints one
// line: whether it holds `sent` byte for byte. `comparison`, when given,
// receives that result when the read-back was compared.
JobEnd read_save_back(const std::vector<unsigned char> &sent,
                      std::optional<ReadBackComparison> *comparison = nullptr);
