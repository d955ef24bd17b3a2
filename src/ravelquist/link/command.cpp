/*
 * Starts an exchange on the serial line, clearing stale input before the command so that old bytes
 * are not taken for its answer.
 */
#include "ravelquist/link/command.h"

#include "host/host.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/link/stale_input.h"
#include "rs232/rs232.h"

JobEnd send_command(ReaderLine &line, JobEvents &events, const char *command) {
  const JobEnd stale = discard_stale_input(line, events);
  if (stale != JobEnd::done) return stale;
  RS232_cputs(line.port, command);
  if (RS232_IsGone(line.port)) return JobEnd::reader_gone;
  delay_ms(protocol::AFTER_COMMAND_MS);
  return JobEnd::done;
}
