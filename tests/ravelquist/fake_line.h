#pragma once
// A stand-in for the serial line and the clock, linked into the unit tests
// in place of the real serial layer and host seam. Time is virtual: it moves
// only when the code under test pauses, so every test runs instantly and the
// same way each time.
#include <functional>
#include <string>
#include <vector>

#include "rs232/rs232.h"

namespace fake {

struct SentByte {
  long long at_ms;
  unsigned char byte;
};

// What the reader does when the program has sent one more byte; `sent` holds
// everything sent so far.
using Reader = std::function<void(const std::string &sent)>;

// Forgets everything: clock at 0, nothing queued or sent, no reader.
void reset();

long long now_ms();

// Bytes that reach the program's input at the given virtual time.
void arrive_at(long long at_ms, const std::string &bytes);
void arrive_after(long long delay_ms, const std::string &bytes);

void set_reader(Reader reader);

// The reader is unplugged at `at_ms`: from then on polls give nothing, sends
// fail, and the port is found gone with `reason` at the first poll or send.
void unplug_at(long long at_ms, const std::string &reason = "Input/output error");

// Ctrl-C (or the signal given) comes at `at_ms`; given again, one more comes
// then, and the first one's signal is the one told.
void interrupt_at(long long at_ms, int signal_number = 2);
// Whether the program was deferring interrupts when it last asked for one.
bool asked_while_deferred();

// Everything the program has sent, and when.
const std::vector<SentByte> &sent_bytes();
std::string sent_text();

// Pauses taken by the program, in order.
const std::vector<int> &delays();

int polls();

// Bytes that have arrived or will arrive and were not yet polled.
size_t unread_bytes();

// The line errors the port reports from `at_ms` on, counted since its open.
void line_errors_at(long long at_ms, long count);

// The port's open: the indices opened, in order, and what the next open gives.
const std::vector<int> &opened();
void fail_opens(const std::string &device = "/dev/ttyUSB0",
                const std::string &reason = "No such file or directory",
                RS232_OpenFault fault = RS232_OpenFault::missing);
// The device RS232_SetDevice gave an index; "" for none.
std::string chosen_device(int index);
// What the port listing finds: ports without USB ids, each named by its
// line's first word; or ports in full.
void set_ports(const std::vector<std::string> &lines);
void set_port_details(std::vector<RS232_PortDetails> ports);

}  // namespace fake
