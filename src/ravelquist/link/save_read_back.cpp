/*
 * Checks a written save by dumping the cartridge's RAM into memory and comparing it with the
 * expected bytes. receive_dump delivers the blocks, the lambda appends them, and the way the
 * stream ended decides whether a comparison is made or a reason is told.
 */
#include "ravelquist/link/save_read_back.h"

#include <string>

#include "ravelquist/link/dump_stream.h"
#include "ravelquist/link/protocol.h"

SaveReadBack read_save_back(ReaderLine &line, JobEvents &events,
                            const std::vector<unsigned char> &expected) {
  SaveReadBack result;
  std::vector<unsigned char> read_back;
  // The save is read back in full, so the stream may pause until it has all
  // that is expected.
  const auto whole = static_cast<long long>(expected.size());
  const DumpStream stream =
      receive_dump(line, events, protocol::READ_RAM, whole, [&](const ReceivedBlock &block) {
        read_back.insert(read_back.end(), block.bytes, block.bytes + block.count);
      });
  result.end = stream.end;
  if (stream.end == JobEnd::interrupted) {
    events.say(LineKind::interrupted, "Interrupted: the save was written, but not read back.");
  }
  if (stream.end == JobEnd::reader_gone) {
    events.say(LineKind::finding,
               "The reader went away during the read-back: the save was written, but not "
               "checked.");
  }
  // A flooding reader leaves here too, without a line from this function.
  if (stream.end != JobEnd::done) return result;  // the run's end names a gone reader
  // A capped stream can arrive with its end at `done`, so it needs its own test to keep it from
  // being compared.
  if (stream.capped) {
    events.say(LineKind::finding,
               "The reader sent more than 8 MiB when asked for the save, so the read-back was "
               "stopped and the save was not checked.");
  } else {
    result.compared = compare_read_back(expected, read_back);
    events.say(LineKind::finding, read_back_line(*result.compared));
  }
  return result;
}
