/*
 * Plays the serial line, the clock and the interrupts from one State that both the fake:: controls
 * and the RS232_ and host functions read and change. A test plans events at virtual times, and
 * each planned event takes effect once the code under test has moved now_ms to its time through
 * delay_ms. Polls then drain the due arrivals, and sends are recorded and passed to the reader,
 * which may queue an answer. Because the State outlives a single test, reset() has to come before
 * each new scenario.
 */
#include "fake_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "host/host.h"
#include "host/host_clock.h"
#include "rs232/rs232.h"

namespace fake {
namespace {

struct Arrival {
  long long at_ms;
  std::string bytes;
};

// A value of -1 in line_errors_at_ms or unplug_at_ms means the event is not planned; 0 is a real
// time, the very start of the clock.
struct State {
  long long now_ms = 0;
  std::deque<Arrival> arrivals;  // ordered by time
  std::string sent;
  std::vector<SentByte> sent_bytes;
  std::vector<int> delays;
  int polls = 0;
  Reader reader;
  std::vector<int> opened;
  bool fail_opens = false;
  std::string failed_device;
  std::string failed_reason;
  RS232_OpenFault failed_fault = RS232_OpenFault::none;
  long long line_errors_at_ms = -1;
  long line_errors = 0;
  std::string chosen_devices[RS232_PORT_COUNT];
  std::vector<RS232_PortDetails> ports;
  long long unplug_at_ms = -1;
  std::string gone_reason;
  bool found_gone = false;
  std::vector<long long> interrupts_at_ms;  // in the order given
  int interrupt_signal = 0;                 // the first one's
  bool deferring = false;
  bool asked_while_deferred = false;
};

State &state() {
  static State instance;
  return instance;
}

// Notes a gone port as the real layer does: when a poll or send meets it.
bool meets_unplugged_line() {
  State &s = state();
  // Once set, found_gone stays set until reset(), so a port that was met gone does not come back.
  if (s.unplug_at_ms >= 0 && s.now_ms >= s.unplug_at_ms) s.found_gone = true;
  return s.found_gone;
}

}  // namespace

// Assigns over the one instance, so references handed out earlier, such as that of sent_bytes(),
// stay bound but now show emptied containers.
void reset() { state() = State{}; }

long long now_ms() { return state().now_ms; }

void arrive_at(long long at_ms, const std::string &bytes) {
  auto &arrivals = state().arrivals;
  // upper_bound puts a new arrival behind those of the same time: with arrivals at 100 and 200,
  // another at 100 goes between them, so equal times are read in the order they were queued.
  auto later = std::upper_bound(arrivals.begin(), arrivals.end(), at_ms,
                                [](long long at, const Arrival &a) { return at < a.at_ms; });
  arrivals.insert(later, Arrival{at_ms, bytes});
}

void arrive_after(long long delay_ms, const std::string &bytes) {
  arrive_at(state().now_ms + delay_ms, bytes);
}

void set_reader(Reader reader) { state().reader = std::move(reader); }

void unplug_at(long long at_ms, const std::string &reason) {
  state().unplug_at_ms = at_ms;
  state().gone_reason = reason;
}

void interrupt_at(long long at_ms, int signal_number) {
  // The signal is that of the first call, not of the earliest time: after interrupt_at(500, 2) and
  // interrupt_at(100, 15), the one due at 100 is told as signal 2.
  if (state().interrupts_at_ms.empty()) state().interrupt_signal = signal_number;
  state().interrupts_at_ms.push_back(at_ms);
}


void line_errors_at(long long at_ms, long count) {
  state().line_errors_at_ms = at_ms;
  state().line_errors = count;
}

bool asked_while_deferred() { return state().asked_while_deferred; }

const std::vector<SentByte> &sent_bytes() { return state().sent_bytes; }

std::string sent_text() { return state().sent; }

const std::vector<int> &delays() { return state().delays; }

int polls() { return state().polls; }

size_t unread_bytes() {
  size_t count = 0;
  for (const Arrival &arrival : state().arrivals) count += arrival.bytes.size();
  return count;
}

const std::vector<int> &opened() { return state().opened; }

void fail_opens(const std::string &device, const std::string &reason, RS232_OpenFault fault) {
  // Stays set until reset(), so each later open fails, not just the next.
  state().fail_opens = true;
  state().failed_fault = fault;
  state().failed_device = device;
  state().failed_reason = reason;
}

std::string chosen_device(int index) { return state().chosen_devices[index]; }

void set_ports(const std::vector<std::string> &lines) {
  state().ports.clear();
  for (const std::string &line : lines) {
    // For a line without a space, find gives npos and substr takes the whole line as the name.
    state().ports.push_back({line, line.substr(0, line.find(' ')), std::nullopt});
  }
}

void set_port_details(std::vector<RS232_PortDetails> ports) { state().ports = std::move(ports); }

}  // namespace fake

void host_start() {}

long long monotonic_ms() { return fake::now_ms(); }

void delay_ms(int milliseconds) {
  fake::state().delays.push_back(milliseconds);
  fake::state().now_ms += milliseconds;
}

void defer_interrupts() { fake::state().deferring = true; }

void restore_interrupts() { fake::state().deferring = false; }

int interrupt_count() {
  const fake::State &s = fake::state();
  int count = 0;
  for (long long at_ms : s.interrupts_at_ms) count += s.now_ms >= at_ms ? 1 : 0;
  return count;
}

bool interrupt_requested() {
  fake::State &s = fake::state();
  bool pressed = interrupt_count() > 0;
  // Noted only when an interrupt is due, so asking before that leaves the earlier answer as it
  // was.
  if (pressed) s.asked_while_deferred = s.deferring;
  return pressed;
}

int interrupt_signal() { return interrupt_count() > 0 ? fake::state().interrupt_signal : 0; }

// The keys come from the input that set_input gives; an interrupt that is
// due ends the wait for one, as it does at a real prompt.
int read_input_byte() {
  // Asking here also sets asked_while_deferred when an interrupt is due. Without deferral the key
  // is read even if one is due.
  if (fake::state().deferring && interrupt_requested()) return EOF;
  return std::getchar();
}

// This question goes through the same check as a poll or send, so it too can mark the port gone.
int RS232_DeviceIsThere(int) { return fake::meets_unplugged_line() ? 0 : 1; }

int RS232_PollComport(int, unsigned char *buf, int size) {
  fake::State &s = fake::state();
  ++s.polls;
  if (fake::meets_unplugged_line()) return 0;
  int count = 0;
  size = std::min(size, RS232_POLL_LIMIT);
  // A block larger than the room left is split, and its rest stays at the front with its old time.
  // A 100-byte block polled with a size of 60, if the limit allows that, gives 60 bytes and then
  // 40.
  while (count < size && !s.arrivals.empty() && s.arrivals.front().at_ms <= s.now_ms) {
    std::string &bytes = s.arrivals.front().bytes;
    size_t take = std::min(bytes.size(), static_cast<size_t>(size - count));
    std::memcpy(buf + count, bytes.data(), take);
    count += static_cast<int>(take);
    bytes.erase(0, take);
    if (bytes.empty()) s.arrivals.pop_front();
  }
  return count;
}

int RS232_SendByte(int, unsigned char byte) {
  fake::State &s = fake::state();
  if (fake::meets_unplugged_line()) return 1;
  s.sent.push_back(static_cast<char>(byte));
  s.sent_bytes.push_back({s.now_ms, byte});
  // Runs after the byte is recorded, so the reader sees it in the text and can answer with
  // arrive_after at the current time.
  if (s.reader) s.reader(s.sent);
  return 0;
}

void RS232_cputs(int port, const char *text) {
  for (; *text != '\0'; ++text) RS232_SendByte(port, static_cast<unsigned char>(*text));
}

const char *RS232_OpenComportQuietly(int comport_number, int) {
  fake::state().opened.push_back(comport_number);
  return fake::state().fail_opens ? "unable to open comport" : nullptr;
}

void RS232_SetDevice(int comport_number, const char *device) {
  fake::state().chosen_devices[comport_number] = device != nullptr ? device : "";
}

std::vector<RS232_PortDetails> RS232_ListPortDetails() { return fake::state().ports; }

std::string RS232_DevicePath(int comport_number) {
  const std::string &chosen = fake::state().chosen_devices[comport_number];
  return chosen.empty() ? "/dev/ttyUSB" + std::to_string(comport_number) : chosen;
}

// Reads the mark without testing the time: an unplugged port still counts as present until
// something meets it.
int RS232_IsGone(int) { return fake::state().found_gone ? 1 : 0; }

RS232_OpenFailure RS232_LastOpenFailure(int) {
  const fake::State &s = fake::state();
  if (!s.fail_opens) return {};
  return {s.failed_fault, s.failed_device, s.failed_reason};
}

long RS232_LineErrors(int) {
  const fake::State &s = fake::state();
  return s.line_errors_at_ms >= 0 && s.now_ms >= s.line_errors_at_ms ? s.line_errors : 0;
}

const char *RS232_GoneReason(int) {
  return fake::state().found_gone ? fake::state().gone_reason.c_str() : "";
}
