#pragma once
#include <vector>

#include "ravelquist/job_end.h"
#include "ravelquist/link/reader_line.h"

// Reads the save RAM back as its dump does, into no file, and prints one
// line: whether it holds `sent` byte for byte, or why it was not checked.
JobEnd read_save_back(ReaderLine &line, const std::vector<unsigned char> &sent);
