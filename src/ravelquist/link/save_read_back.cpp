#include "ravelquist/link/save_read_back.h"

#include <cstdio>
#include <string>

#include "ravelquist/link/dump_stream.h"

JobEnd read_save_back(const std::vector<unsigned char> &sent,
                      std::optional<ReadBackComparison> *comparison) {
  std::fflush(stdout);
  std::vector<unsigned char> read_back;
  const DumpStream stream = receive_dump("READRAM\n", [&](const ReceivedBlock &block) {
    read_back.insert(read_back.end(), block.bytes, block.bytes + block.count);
  });
  if (stream.end == JobEnd::interrupted) {
    std::printf("\nInterrupted: the save was written, but not read back.");
  }
  if (stream.end != JobEnd::done) return stream.end;  // a gone port is the menu's to report
  if (stream.capped) {
    std::printf("\nThe reader sent more than 8 MiB when asked for the save, so the read-back "
                "was stopped and the save was not checked.");
  } else {
    const ReadBackComparison compared = compare_read_back(sent, read_back);
    std::printf("\n%s", read_back_line(compared).c_str());
    if (comparison != nullptr) *comparison = compared;
  }
  return stream.end;
}
