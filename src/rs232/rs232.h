#pragma once
// Serial port layer: ports are addressed by index 0..15 (index i is COM(i+1)).
// Every port runs 8N1 with DTR and RTS held on, no flow control, and reads
// that never wait; a write waits at most 2 s for the line to take it.
// Any call may be given an index that is out of range, closed or gone: then
// polls give 0, sends fail, and the rest do nothing.
#include <optional>
#include <string>
#include <vector>

constexpr int RS232_PORT_COUNT = 16;
constexpr int RS232_POLL_LIMIT = 4096;  // most bytes one poll ever returns

// 0 when the port is open and configured; 1 on any failure, after printing
// one line that names the step that failed.
int RS232_OpenComport(int comport_number, int baudrate);
// The same without printing: nullptr when the port is open, else that line
// ("unable to open comport"), for the caller to show where it shows errors.
const char *RS232_OpenComportQuietly(int comport_number, int baudrate);

// What stopped the most recent open of an index, as far as the system said.
enum class RS232_OpenFault {
  none,      // the open worked, or failed before it reached the system (index, speed)
  missing,   // there is no such device
  denied,    // the user may not open it
  busy,      // another program holds it
  settings,  // it opened, but refused the serial settings
  other,
};
struct RS232_OpenFailure {
  RS232_OpenFault fault = RS232_OpenFault::none;
  std::string device;  // what was opened: a path, or a name like \\.\COM3
  std::string reason;  // the system's words as a phrase, e.g. "No such file or directory"
};
RS232_OpenFailure RS232_LastOpenFailure(int comport_number);

// Copies the bytes already received, at most min(size, 4096), and returns
// their count at once (0 when none). Adds no terminator.
int RS232_PollComport(int comport_number, unsigned char *buf, int size);

// 0 when the byte was taken by the platform, 1 when the write failed.
int RS232_SendByte(int comport_number, unsigned char byte);

// Number of bytes written, or -1 when the write failed.
int RS232_SendBuf(int comport_number, const unsigned char *buf, int size);

// Sends a NUL-terminated text one byte at a time.
void RS232_cputs(int comport_number, const char *text);

void RS232_CloseComport(int comport_number);

// 1 once the open port has been found gone: the device was unplugged or hung
// up, or the line took no byte of a write within 2 s. 0 while it is fine.
// Bytes still readable are delivered first. Closing keeps the answer; opening
// the index again starts it afresh.
int RS232_IsGone(int comport_number);
// 1 when a device stands where the index opens, held by another program or
// not: a path that leads to one, or a COM name the system knows. For waiting
// on a reader that is plugged back in without trying to open it each time.
int RS232_DeviceIsThere(int comport_number);

// The system's words for why the port is gone; "" while it is not.
const char *RS232_GoneReason(int comport_number);

// Overrun, framing and parity errors that the system reported on the port
// since its open (where the driver counts them; a pty has none). Closing
// keeps the count; opening the index again starts it at 0.
long RS232_LineErrors(int comport_number);

int RS232_IsCTSEnabled(int comport_number);
int RS232_IsDSREnabled(int comport_number);
void RS232_enableDTR(int comport_number);
void RS232_disableDTR(int comport_number);
void RS232_enableRTS(int comport_number);
void RS232_disableRTS(int comport_number);

// The mode string chosen by the most recent open that passed the index and
// speed checks, e.g. "baud=57600 data=8 parity=N stop=1 dtr=on rts=on".
extern char baudr[64];

// Makes the index open `device` (a path, or on Windows a name like
// \\.\COM20) instead of its own; nullptr or "" gives it back its own.
void RS232_SetDevice(int comport_number, const char *device);

// The device an open of the index goes to: a path, or on Windows a name like
// \\.\COM3.
std::string RS232_DevicePath(int comport_number);

// The highest COM number a user may name: Windows opens any COM port by its
// name, elsewhere COMn is one of the indices.
#ifdef _WIN32
constexpr int RS232_COM_LIMIT = 255;
#else
constexpr int RS232_COM_LIMIT = RS232_PORT_COUNT;
#endif
// Whether the system names its serial ports COMn (Windows), so that a port
// index means something to the user; elsewhere they are device paths.
#ifdef _WIN32
constexpr bool RS232_COM_NAMES = true;
#else
constexpr bool RS232_COM_NAMES = false;
#endif

// A USB device's vendor and product ids.
struct RS232_UsbIds {
  unsigned vendor;
  unsigned product;
};

// A serial port present, for the user to choose from.
struct RS232_PortDetails {
  std::string line;  // its COM name or path first, then what the system calls it
  std::string name;  // what opens it: COMn or a device path
  std::optional<RS232_UsbIds> usb;  // when the system tells them
};

// The serial ports present. The ids come from sysfs on Linux and from the
// device manager on Windows; macOS gives none.
std::vector<RS232_PortDetails> RS232_ListPortDetails();
#ifndef _WIN32
// The same, with `dev_root` standing for /dev and `sys_root` for /sys.
std::vector<RS232_PortDetails> RS232_ListPortDetailsUnder(const std::string &dev_root,
                                                           const std::string &sys_root);
#endif
