#pragma once
#include <string>

// The line to the reader, as the jobs on it share it: the port, the name
// messages give it, and whether the last transfer ended short, in which case
// the rest of the reader's answer may still be coming and the next command
// waits for the line to settle first.
struct ReaderLine {
  int port = 0;
  std::string name = "COM1";  // "COMn" or the device path; port 0's until one is chosen
  bool settling = false;
};
