/*
 * Reads one-letter answers, prints lines that are flushed at once, and sets the real standard
 * output aside.
 */
#include "ravelquist/cli/console.h"

#include <cstdio>

#include "host/host.h"
#include "host/host_clock.h"

// The rest of the line is read and dropped, or it would answer the next question: "yes" gives 'y'.
// An empty line gives '\n'.
int read_one_letter() {
  std::fflush(stdout);
  int first = read_input_byte();
  if (first == '\n' || first == EOF) return first;
  for (int next = read_input_byte(); next != '\n' && next != EOF; next = read_input_byte()) {
  }
  return first;
}

void print_line(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::FILE *output_kept_for(const char *what) {
  std::FILE *kept = divert_output_to_errors();
  if (kept == nullptr) {
    std::fprintf(stderr, "ravelquist: standard output could not be kept for %s.\n", what);
  }
  return kept;
}
