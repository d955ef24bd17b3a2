#pragma once

// Progress of one transfer: bytes counted so far and the next 32 KiB mark.
// Every transfer starts from {0, 1}.
struct Progress {
  long long count = 0;
  long long next_mark = 1;
};

// Prints "#" for a block, then "32K", "64K", ... as each further multiple of
// 32768 bytes is reached, and flushes standard output.
void show_progress(Progress &progress, int block_bytes);
