#pragma once
// Creating files without ever writing into one the program did not make.
#include <cstdio>

// A new file, opened for writing in binary; null with errno set when it
// cannot be made, EEXIST when anything is there by that name already.
std::FILE *create_new_file(const char *path);
