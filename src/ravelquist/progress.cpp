/*
 * Prints a "#" per block and the running total when the count reaches the next 32 KiB mark.
 */
#include "ravelquist/progress.h"

#include <cstdio>

void show_progress(Progress &progress, int block_bytes) {
  std::printf("#");
  progress.count += block_bytes;
  int marks = progress.count / 32768;
  if (marks == progress.next_mark) {
    std::printf("%iK", marks * 32);
    ++progress.next_mark;
  }
  std::fflush(stdout);
}
