#pragma once
#include <string>

// The line to the reader, as the jobs on it share it: the port, the name
// messages give it, and whether the last transfer ended short, in which case
// the rest of the reader's answer may still be coming and the next command
// waits for the line to settle first; and how much of an interrupted dump
// the reader has still to send.
struct ReaderLine {
  int port = 0;
  std::string name = "COM1";  // "COMn" or the device path; port 0's until one is chosen
  bool settling = false;
  long long rest_to_come = 0;  // bytes the header announced and the dump did not take
};
