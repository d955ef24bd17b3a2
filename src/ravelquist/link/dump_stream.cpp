/*
 * Sends a command and hands the reader's answer to the caller block by block, until the line stays
 * silent, the cap is passed or the wait ends for another reason. An announced size decides how
 * long a silence is borne and whether the dump counts as short.
 */
#include "ravelquist/link/dump_stream.h"

#include "host/host.h"
#include "ravelquist/link/command.h"
#include "ravelquist/link/protocol.h"
#include "rs232/rs232.h"

DumpStream receive_dump(ReaderLine &line, JobEvents &events, const char *command,
                        std::optional<long long> announced,
                        const std::function<void(const ReceivedBlock &)> &take) {
  using namespace protocol;
  DumpStream stream;
  stream.end = send_command(line, events, command);
  if (stream.end != JobEnd::done) return stream;
  // The count is a running one, so the dump's own errors are the difference from here to the end.
  const long errors_before = RS232_LineErrors(line.port);
  // False when no size was announced: the patience then drops to 0 after the first block.
  const auto is_short = [&] { return announced && stream.size < *announced; };
  ReceivedBlock block;
  int patience_ms = FIRST_BYTE_PATIENCE_MS;
  while (await_block(line.port, block, patience_ms, stream.end) > 0) {
    take(block);
    stream.size += block.count;
    // The block that passes the cap has already been handed over and counted.
    if (stream.size > DUMP_CAP) {
      stream.capped = true;
      break;
    }
    delay_ms(DUMP_POLL_MS);
    // A reader that pauses mid-dump is waited for; a complete one is not.
    patience_ms = is_short() ? SHORT_DUMP_SILENCE_MS : 0;
  }
  if (stream.end == JobEnd::done && !stream.capped && is_short()) {
    stream.ended_short = true;
    line.settling = true;
  }
  // The reader sends the whole image whatever stopped the program's reading.
  if (stream.end == JobEnd::interrupted && is_short()) line.rest_to_come = *announced - stream.size;
  stream.line_errors = RS232_LineErrors(line.port) - errors_before;
  return stream;
}
