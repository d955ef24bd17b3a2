#pragma once
// What each platform file provides to the shared logic in rs232.cpp.
#include "rs232.h"

// Indices reaching these functions are already known to be 0..15, and open
// for all but the open itself; reads and writes reach them only while the
// port is not gone.

enum class OpenFailure { none, open, dcb, cfg, timeouts };

// Opens and configures the port at `baudrate`, whose mode string is already
// in `baudr`. Leaves nothing held when it fails, and tells the cause first
// through rs232_note_open_failure.
OpenFailure rs232_platform_open(int index, int baudrate);

// Provided by rs232.cpp: why the open of `index` failed, with the device
// tried and the system's words (trimmed as for rs232_mark_gone).
void rs232_note_open_failure(int index, RS232_OpenFault fault, const char *device,
                             const char *reason);

// One read that never waits; `size` is 0..4096. Returns the count, 0 when
// nothing came or the port failed (then it is marked gone).
int rs232_platform_read(int index, unsigned char *buf, int size);

// Writes `size` bytes in one request, waiting at most 2 s for the line to
// take more; returns the count written, or -1 and the port is marked gone.
int rs232_platform_write(int index, const unsigned char *buf, int size);

// Whether a device stands where the index opens.
bool rs232_platform_device_is_there(int index);

// Releases the port and clears its table entry.
void rs232_platform_close(int index);

// Passes the line errors the system reported since the last call (or the
// open) to rs232_count_line_errors.
void rs232_platform_collect_line_errors(int index);
// Provided by rs232.cpp.
void rs232_count_line_errors(int index, long count);

// Provided by rs232.cpp: the port is gone for `reason`, the system's words
// (a trailing line end and full stop are trimmed). The first reason stays.
void rs232_mark_gone(int index, const char *reason);

// Said when a write is not taken within the time limit.
constexpr const char *RS232_STUCK_REASON = "the reader takes no data";

struct ModemStatus {
  bool cts;
  bool dsr;
};
ModemStatus rs232_platform_modem_status(int index);

enum class ModemLine { dtr, rts };
void rs232_platform_set_line(int index, ModemLine line, bool on);

// The device that RS232_SetDevice gave the index; `otherwise` when it has none.
const char *rs232_chosen_device(int index, const char *otherwise);
