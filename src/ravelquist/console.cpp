/*
 * Reads a one-letter answer from the console and uses up its whole line.
 */
#include "ravelquist/console.h"

#include <cstdio>

int read_one_letter() {
  std::fflush(stdout);
  int first = std::getchar();
  if (first == '\n' || first == EOF) return first;
  for (int next = std::getchar(); next != '\n' && next != EOF; next = std::getchar()) {
  }
  return first;
}
