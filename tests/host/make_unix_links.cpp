// make_unix_links FOLDER: the links of unix_links.h, for the Windows build's
// file seam tests under Wine.
#include <cstdio>

#include "unix_links.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_unix_links FOLDER\n");
    return 2;
  }
  make_unix_links(argv[1]);
  return 0;
}
