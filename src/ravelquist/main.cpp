// Ravelquist: backs up a Game Boy cartridge through a serial cartridge reader.
#include <cstdio>

#include "host/host.h"
#include "ravelquist/config.h"
#include "ravelquist/menu.h"
#include "ravelquist/settings.h"
#include "ravelquist/version.h"
#include "rs232/rs232.h"

// Opens the serial port, runs the menu on it and closes it again. The menu's status becomes the
// exit code; a port that does not open gives 1 before any menu.
int main() {
  host_start();
  read_config();
  std::printf("Ravelquist v" RAVELQUIST_VERSION " by Thornbeckwork\n");
  std::printf("################################\n\n");
  // Counted from 1 on screen: cport_nr 0 shows as 1.
  std::printf("Opening COM PORT %d...\n\n", cport_nr + 1);
  if (RS232_OpenComport(cport_nr, bdrate) != 0) {
    std::printf("Can not open comport\n");
    return 1;
  }
  int status = run_menu();
  RS232_CloseComport(cport_nr);
  return status;
}
