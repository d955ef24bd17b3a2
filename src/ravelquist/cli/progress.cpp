/*
 * Prints the transfer marks, keeping the running count in the caller's Progress.
 */
#include "ravelquist/cli/progress.h"

#include <cstdio>

void show_progress(Progress &progress, int block_bytes) {
  std::printf("#");
  progress.count += block_bytes;
  long long marks = progress.count / 32768;
  // Blocks must not exceed 32768 bytes, so that no mark is stepped over; at 65536 bytes marks is 2
  // and "64K" is printed.
  if (marks == progress.next_mark) {
    std::printf("%lldK", marks * 32);
    ++progress.next_mark;
  }
  std::fflush(stdout);
}
