#include "ravelquist/link/save_read_back.h"

#include <cstdio>
#include <string>

#include "ravelquist/link/dump_stream.h"
#include "ravelquist/link/protocol.h"

JobEnd read_save_back(ReaderLine &line, const std::vector<unsigned char> &expected,
                      std::optional<ReadBackComparison> *comparison) {
  std::fflush(stdout);
  std::vector<unsigned char> read_back;
  // The save is read back in full, so the stream may pause until it has all
  // that is expected.
  const auto whole = static_cast<long long>(expected.size());
  const DumpStream stream =
      receive_dump(line, protocol::READ_RAM, whole, [&](const ReceivedBlock &block) {
        read_back.insert(read_back.end(), block.bytes, block.bytes + block.count);
      });
  if (stream.end == JobEnd::interrupted) {
    std::printf("\nInterrupted: the save was written, but not read back.");
  }
  if (stream.end == JobEnd::reader_gone) {
    std::printf("\nThe reader went away during the read-back: the save was written, but not "
                "checked.");
  }
  if (stream.end != JobEnd::done) return stream.end;  // the menu names a gone reader
  if (stream.capped) {
    std::printf("\nThe reader sent more than 8 MiB when asked for the save, so the read-back "
                "was stopped and the save was not checked.");
  } else {
    const ReadBackComparison compared = compare_read_back(expected, read_back);
    std::printf("\n%s", read_back_line(compared).c_str());
    if (comparison != nullptr) *comparison = compared;
  }
  return stream.end;
}
