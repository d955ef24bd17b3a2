#pragma once
#include <vector>

#include "ravelquist/job_end.h"

// Reads the save RAM back as its dump does, into no file, and prints one
// line: whether it holds `sent` byte for byte.
JobEnd read_save_back(const std::vector<unsigned char> &sent);
