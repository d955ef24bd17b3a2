// Platform-neutral half of the serial layer: argument checks, the mode
// strings, the failure messages and which ports are open or gone.
#include "rs232.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "rs232_platform.h"

char baudr[64];

namespace {

// One slot per index. Static storage zeroes the table, so every index begins closed, not gone and
// with an empty reason. A port that is gone keeps its open flag until RS232_CloseComport, because
// the platform still has something to release.
struct PortState {
  bool open;
  bool gone;
  char reason[160];
  long line_errors;
};
PortState ports[RS232_PORT_COUNT];
RS232_OpenFailure open_failures[RS232_PORT_COUNT];
std::string chosen_devices[RS232_PORT_COUNT];  // set by RS232_SetDevice

// The cast folds both bounds into one test: -1 becomes 4294967295, which is not below 16.
bool in_range(int index) { return static_cast<unsigned>(index) < RS232_PORT_COUNT; }
bool is_open(int index) { return in_range(index) && ports[index].open; }
// Reads and writes ask for this stricter state, while closing and the modem lines ask only for
// is_open and so still reach the platform on a port that is gone.
bool is_live(int index) { return is_open(index) && !ports[index].gone; }

void set_line(int index, ModemLine line, bool on) {
  if (is_open(index)) rs232_platform_set_line(index, line, on);
}

struct Speed {
  int baud;
  const char *mode;
};

// The # turns the argument into text, so RS232_MODE(9600) yields "baud=9600 data=8 parity=N stop=1
// dtr=on rts=on" and number and string cannot drift apart.
#define RS232_MODE(baud) "baud=" #baud " data=8 parity=N stop=1 dtr=on rts=on"
constexpr Speed speeds[] = {
    {110, RS232_MODE(110)},         {300, RS232_MODE(300)},
    {600, RS232_MODE(600)},         {1200, RS232_MODE(1200)},
    {2400, RS232_MODE(2400)},       {4800, RS232_MODE(4800)},
    {9600, RS232_MODE(9600)},       {19200, RS232_MODE(19200)},
    {38400, RS232_MODE(38400)},     {57600, RS232_MODE(57600)},
    {115200, RS232_MODE(115200)},   {128000, RS232_MODE(128000)},
    {256000, RS232_MODE(256000)},   {500000, RS232_MODE(500000)},
    {1000000, RS232_MODE(1000000)},
};
#undef RS232_MODE

// Only exact speeds match: 14400 gives nullptr, which the open reports as "invalid baudrate".
const char *mode_string(int baudrate) {
  for (const Speed &speed : speeds) {
    if (speed.baud == baudrate) return speed.mode;
  }
  return nullptr;
}

// The nullptr for none is what RS232_OpenComportQuietly takes as success, so a new OpenFailure
// value needs its own text here or a failed open would be marked open.
const char *failure_message(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::open: return "unable to open comport";
    case OpenFailure::dcb: return "unable to set comport dcb settings";
    case OpenFailure::cfg: return "unable to set comport cfg settings";
    case OpenFailure::timeouts: return "unable to set comport time-out settings";
    case OpenFailure::none: break;
  }
  return nullptr;
}

// System texts come as sentences ("Device not ready.\r\n"); the reasons sit
// mid-sentence or after a colon.
std::string as_phrase(const char *system_text, const char *otherwise) {
  // Trims from the back: "Device not ready.\r\n" loses the newline, the return and the full stop.
  // A text made only of such characters ends empty and gives way to `otherwise`. The system text
  // must not be null.
  std::string phrase = system_text;
  while (!phrase.empty() && std::strchr("\r\n. ", phrase.back()) != nullptr) phrase.pop_back();
  return phrase.empty() ? otherwise : phrase;
}

}  // namespace

// The index is used unchecked, so the caller must pass one in range.
void rs232_mark_gone(int index, const char *reason) {
  PortState &port = ports[index];
  if (port.gone) return;  // the first cause is the one worth telling
  port.gone = true;
  const std::string phrase = as_phrase(reason, "the port failed");
  // Cuts a reason longer than 159 characters to fit the field and its terminator.
  std::snprintf(port.reason, sizeof port.reason, "%s", phrase.c_str());
}

void rs232_note_open_failure(int index, RS232_OpenFault fault, const char *device,
                             const char *reason) {
  open_failures[index] = {fault, device, as_phrase(reason, "the system gave no reason")};
}

void rs232_count_line_errors(int index, long count) { ports[index].line_errors += count; }

const char *RS232_OpenComportQuietly(int comport_number, int baudrate) {
  if (!in_range(comport_number)) return "illegal comport number";
  // Cleared before the speed check, so a refused speed does not leave an older open's fault on
  // show.
  open_failures[comport_number] = RS232_OpenFailure{};
  const char *mode = mode_string(baudrate);
  // Returns before the close below, so a bad speed leaves a port already open on this index as it
  // was.
  if (mode == nullptr) return "invalid baudrate";
  // Written before the platform tries the port, so a failed open changes it too. The longest mode
  // string has 49 characters and fits.
  std::snprintf(baudr, sizeof baudr, "%s", mode);

  RS232_CloseComport(comport_number);  // an index opened twice must not leak its first port
  // Must follow the close, which needs the old open flag to know there is a port to release. It
  // also drops the last session's gone state, reason and error count.
  ports[comport_number] = PortState{};
  const char *message = failure_message(rs232_platform_open(comport_number, baudrate));
  if (message == nullptr) ports[comport_number].open = true;
  return message;
}

int RS232_OpenComport(int comport_number, int baudrate) {
  const char *failed_step = RS232_OpenComportQuietly(comport_number, baudrate);
  if (failed_step == nullptr) return 0;
  std::printf("%s\n", failed_step);
  return 1;
}

int RS232_DeviceIsThere(int comport_number) {
  return in_range(comport_number) && rs232_platform_device_is_there(comport_number) ? 1 : 0;
}

int RS232_PollComport(int comport_number, unsigned char *buf, int size) {
  // A port that is gone gives 0 just as a quiet one does; RS232_IsGone tells them apart.
  if (size <= 0 || !is_live(comport_number)) return 0;
  if (size > RS232_POLL_LIMIT) size = RS232_POLL_LIMIT;
  return rs232_platform_read(comport_number, buf, size);
}

int RS232_SendByte(int comport_number, unsigned char byte) {
  return RS232_SendBuf(comport_number, &byte, 1) == 1 ? 0 : 1;
}

int RS232_SendBuf(int comport_number, const unsigned char *buf, int size) {
  // A size of 0 is no error here and goes on to the platform.
  if (size < 0 || !is_live(comport_number)) return -1;
  return rs232_platform_write(comport_number, buf, size);
}

void RS232_cputs(int comport_number, const char *text) {
  for (; *text != '\0'; ++text) {
    RS232_SendByte(comport_number, static_cast<unsigned char>(*text));
  }
}

void RS232_CloseComport(int comport_number) {
  if (!is_open(comport_number)) return;
  rs232_platform_close(comport_number);
  // Only the open flag falls, which makes a second close do nothing and keeps the reason and error
  // count readable until the next open.
  ports[comport_number].open = false;
}

// The gone state outlives the close, so a caller may close first and explain after.
int RS232_IsGone(int comport_number) {
  return in_range(comport_number) && ports[comport_number].gone ? 1 : 0;
}

const char *RS232_GoneReason(int comport_number) {
  // Points into the port table, so the text changes when the index is opened again; copy it to
  // keep it.
  return in_range(comport_number) ? ports[comport_number].reason : "";
}

RS232_OpenFailure RS232_LastOpenFailure(int comport_number) {
  return in_range(comport_number) ? open_failures[comport_number] : RS232_OpenFailure{};
}

long RS232_LineErrors(int comport_number) {
  if (!in_range(comport_number)) return 0;
  // Only an open port can still be asked for new errors; after the close the stored sum is the
  // answer.
  if (is_open(comport_number)) rs232_platform_collect_line_errors(comport_number);
  return ports[comport_number].line_errors;
}

int RS232_IsCTSEnabled(int comport_number) {
  return is_open(comport_number) && rs232_platform_modem_status(comport_number).cts ? 1 : 0;
}

int RS232_IsDSREnabled(int comport_number) {
  return is_open(comport_number) && rs232_platform_modem_status(comport_number).dsr ? 1 : 0;
}

void RS232_enableDTR(int comport_number) {
  set_line(comport_number, ModemLine::dtr, true);
}

void RS232_disableDTR(int comport_number) {
  set_line(comport_number, ModemLine::dtr, false);
}

void RS232_enableRTS(int comport_number) {
  set_line(comport_number, ModemLine::rts, true);
}

void RS232_disableRTS(int comport_number) {
  set_line(comport_number, ModemLine::rts, false);
}

void RS232_SetDevice(int comport_number, const char *device) {
  if (!in_range(comport_number)) return;
  // The empty string stands for no choice, and a std::string cannot be built from a null pointer.
  chosen_devices[comport_number] = device != nullptr ? device : "";
}

// The index must be in range. A chosen name points into the stored string and holds only until the
// next RS232_SetDevice for that index.
const char *rs232_chosen_device(int index, const char *otherwise) {
  return chosen_devices[index].empty() ? otherwise : chosen_devices[index].c_str();
}
