// The browser's half of the serial layer. The page owns the one port there
// is (a Web Serial port, or the simulated reader behind the same streams):
// it opens it at 57600 8N1 on Connect, and its reader loop queues what
// arrives; reads take from that queue and writes go to the page's writer,
// so nothing here waits. Whichever index is opened reaches that port.
//
// The page keeps the line's state on Module.serialLine (web/serial_line.js):
// isOpen(), take(view) and give(bytes), the count of line errors the
// browser reported and, once the port failed, the reason in the browser's
// words.
#include <emscripten.h>

#include <string>
#include <vector>

#include "rs232.h"
#include "rs232_platform.h"

EM_JS(int, page_port_open, (), {
  return Module.serialLine && Module.serialLine.isOpen() ? 1 : 0;
});

EM_JS(int, page_port_take, (unsigned char *buffer, int size), {
  return Module.serialLine.take(HEAPU8.subarray(buffer, buffer + size));
});

EM_JS(int, page_port_give, (const unsigned char *buffer, int size), {
  return Module.serialLine.give(HEAPU8.slice(buffer, buffer + size));
});

// Copies the reason the port failed, "" while it has not.
EM_JS(void, page_port_failure, (char *reason, int size), {
  stringToUTF8(Module.serialLine ? Module.serialLine.failure : "", reason, size);
});

EM_JS(int, page_port_take_line_errors, (), {
  return Module.serialLine ? Module.serialLine.takeLineErrors() : 0;
});

namespace {

// Marks the port gone when the page saw it fail; true when it did.
bool failed(int index) {
  char reason[160];
  page_port_failure(reason, sizeof reason);
  if (reason[0] == '\0') return false;
  rs232_mark_gone(index, reason);
  return true;
}

}  // namespace

OpenFailure rs232_platform_open(int index, int) {
  if (page_port_open() != 0) return OpenFailure::none;
  rs232_note_open_failure(index, RS232_OpenFault::missing, "the page's port",
                          "no port is connected");
  return OpenFailure::open;
}

// Bytes that came before the failure are delivered first.
int rs232_platform_read(int index, unsigned char *buf, int size) {
  const int count = page_port_take(buf, size);
  if (count == 0) failed(index);
  return count;
}

int rs232_platform_write(int index, const unsigned char *buf, int size) {
  if (failed(index)) return -1;
  return page_port_give(buf, size);
}

// The page keeps the port open for the next job.
void rs232_platform_close(int) {}

void rs232_platform_collect_line_errors(int index) {
  rs232_count_line_errors(index, page_port_take_line_errors());
}

// Web Serial tells the lines only through promises; the reader needs none.
ModemStatus rs232_platform_modem_status(int) { return {false, false}; }
void rs232_platform_set_line(int, ModemLine, bool) {}

// The browser's chooser lists the ports, not the page.
std::vector<RS232_PortDetails> RS232_ListPortDetails() { return {}; }
