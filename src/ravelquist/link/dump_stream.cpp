#include "ravelquist/link/dump_stream.h"

#include "host/host.h"
#include "ravelquist/link/command.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

namespace {

// More than any cartridge holds: a reader that goes on is babbling.
constexpr long long DUMP_CAP = 8LL * 1024 * 1024;
// A slow reader may take this long after the 500 ms pause to start.
constexpr int FIRST_BYTE_PATIENCE_MS = 2000;

}  // namespace

DumpStream receive_dump(const char *command,
                        const std::function<void(const ReceivedBlock &)> &take) {
  DumpStream stream;
  stream.end = send_command(command);
  if (stream.end != JobEnd::done) return stream;
  const long errors_before = RS232_LineErrors(cport_nr);
  ReceivedBlock block;
  int patience_ms = FIRST_BYTE_PATIENCE_MS;
  while (await_block(cport_nr, block, patience_ms, stream.end) > 0) {
    patience_ms = 0;
    take(block);
    stream.size += block.count;
    if (stream.size > DUMP_CAP) {
      stream.capped = true;
      break;
    }
    delay_ms(100);
  }
  stream.line_errors = RS232_LineErrors(cport_nr) - errors_before;
  return stream;
}
