#pragma once
#include <cstdio>
#include <string>

// Shows what is pending on standard output, then returns the first
// character of the next input line (or EOF) and drops the rest of that line.
// An empty line or the end of input is answered at once, and so is an
// interrupt (EOF): the caller looks at interrupt_requested() after each key.
int read_one_letter();

// Prints `line` and its line end on standard output, and flushes it.
void print_line(const std::string &line);

// Standard output kept for what a command writes for scripts (`what`: "the
// JSON object", ...), everything else it prints going to standard error from
// here on. Null, with the line that says so, when it can not be kept.
std::FILE *output_kept_for(const char *what);
