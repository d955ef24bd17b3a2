#pragma once

// The line to the reader, as the jobs on it share it: the port, and whether
// the last transfer ended short, in which case the rest of the reader's
// answer may still be coming and the next command waits for the line to
// settle first.
struct ReaderLine {
  int port = 0;
  bool settling = false;
};
