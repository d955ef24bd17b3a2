#include "ravelquist/link/command.h"

#include "host/host.h"
#include "ravelquist/link/stale_input.h"
#include "ravelquist/settings.h"
#include "rs232/rs232.h"

JobEnd send_command(const char *command) {
  const JobEnd stale = discard_stale_input(cport_nr);
  if (stale != JobEnd::done) return stale;
  RS232_cputs(cport_nr, command);
  if (RS232_IsGone(cport_nr)) return JobEnd::reader_gone;
  delay_ms(500);
  return JobEnd::done;
}
