#include "ravelquist/link/save_read_back.h"

#include <cstdio>
#include <string>

#include "ravelquist/link/dump_stream.h"
#include "ravelquist/link/protocol.h"

JobEnd read_save_back(ReaderLine &line, const std::vector<unsigned char> &expected,
                      std::optional<ReadBackComparison> *comparison,
                      std::vector<std::string> *lines) {
  const auto say = [lines](const std::string &text) {
    std::printf("\n%s", text.c_str());
    if (lines != nullptr) lines->push_back(text);
  };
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
    say("Interrupted: the save was written, but not read back.");
  }
  if (stream.end == JobEnd::reader_gone) {
    say("The reader went away during the read-back: the save was written, but not checked.");
  }
  if (stream.end != JobEnd::done) return stream.end;  // the menu names a gone reader
  if (stream.capped) {
    say("The reader sent more than 8 MiB when asked for the save, so the read-back was stopped "
        "and the save was not checked.");
  } else {
    const ReadBackComparison compared = compare_read_back(expected, read_back);
    say(read_back_line(compared));
    if (comparison != nullptr) *comparison = compared;
  }
  return stream.end;
}
