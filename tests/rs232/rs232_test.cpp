#include "rs232/rs232.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "driver_stand_in.h"
#include "pty_pair.h"
#include "rs232/rs232_platform.h"

namespace {

std::string output_of(int (*open)(int, int), int index, int baudrate, int &result) {
  testing::internal::CaptureStdout();
  result = open(index, baudrate);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Opens COM(index + 1) on the given path; returns what the layer printed.
std::string open_port(int index, const std::string &path, int baudrate, int &result) {
  route_port(index, path);
  return output_of(RS232_OpenComport, index, baudrate, result);
}

// Polls until `count` bytes have come (or a generous deadline passes).
std::string poll_until(int index, size_t count, int capacity) {
  std::string bytes;
  unsigned char buffer[RS232_POLL_LIMIT + 100];
  for (long spins = 0; bytes.size() < count && spins < 20000000; ++spins) {
    int got = RS232_PollComport(index, buffer, capacity);
    EXPECT_LE(got, RS232_POLL_LIMIT);
    bytes.append(reinterpret_cast<char *>(buffer), static_cast<size_t>(got));
  }
  return bytes;
}

// Whether the tty's exclusive flag is set, seen through another handle.
int exclusive_flag(int fd) {
  int flag = -1;
  if (ioctl(fd, TIOCGEXCL, &flag) != 0) ADD_FAILURE() << "TIOCGEXCL: " << std::strerror(errno);
  return flag;
}

}  // namespace

TEST(OpenComport, ConfiguresRaw8N1WithoutFlowControlAtEverySpeed) {
  // Rates with a Bxxx constant must read back as that constant (stty shows it);
  // 0: the rate has none.
  const struct {
    int baud;
    speed_t constant;
  } speeds[] = {
      {110, B110},       {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},
      {4800, B4800},     {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},
      {115200, B115200}, {128000, 0},     {256000, 0},     {500000, B500000}, {1000000, B1000000},
  };
  for (const auto &[speed, constant] : speeds) {
    PtyPair pty;
    int result = -1;
    EXPECT_EQ(open_port(0, pty.slave_path(), speed, result), "");
    ASSERT_EQ(result, 0) << speed;
    EXPECT_EQ(std::string(baudr),
              "baud=" + std::to_string(speed) + " data=8 parity=N stop=1 dtr=on rts=on");

    termios settings{};
    ASSERT_EQ(tcgetattr(pty.slave(), &settings), 0);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << speed;
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << speed;
    EXPECT_EQ(settings.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u) << speed;
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << speed;
    EXPECT_EQ(settings.c_oflag & OPOST, 0u) << speed;
    EXPECT_EQ(settings.c_cc[VMIN], 0) << speed;
    EXPECT_EQ(settings.c_cc[VTIME], 0) << speed;
    EXPECT_EQ(tty_speed(pty.slave()), speed);
    if (constant != 0) {
      EXPECT_EQ(cfgetispeed(&settings), constant) << speed;
      EXPECT_EQ(cfgetospeed(&settings), constant) << speed;
    }
    RS232_CloseComport(0);
  }
}

TEST(OpenComport, RefusesABadIndexOrSpeedBeforeTouchingAnything) {
  PtyPair pty;
  int result = -1;
  ASSERT_EQ(open_port(3, pty.slave_path(), 9600, result), "");
  RS232_CloseComport(3);
  const std::string mode_before = baudr;

  const struct {
    int index;
    int baudrate;
    const char *printed;
  } cases[] = {
      {16, 57600, "illegal comport number\n"},
      {-1, 57600, "illegal comport number\n"},
      {16, 12345, "illegal comport number\n"},
      {0, 12345, "invalid baudrate\n"},
      {0, 0, "invalid baudrate\n"},
  };
  for (const auto &c : cases) {
    route_port(0, "/nonexistent/never-opened");
    EXPECT_EQ(output_of(RS232_OpenComport, c.index, c.baudrate, result), c.printed);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(baudr), mode_before);
    // The quiet open gives the same line and prints nothing.
    testing::internal::CaptureStdout();
    const char *step = RS232_OpenComportQuietly(c.index, c.baudrate);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(std::string(step) + "\n", c.printed);
  }
}

TEST(OpenComport, NamesTheStepThatFailed) {
  int result = -1;
  EXPECT_EQ(open_port(0, "/nonexistent/ttyUSB0", 57600, result), "unable to open comport\n");
  EXPECT_EQ(result, 1);
  // A device that is not a serial port at all.
  EXPECT_EQ(open_port(0, "/dev/null", 57600, result), "unable to set comport dcb settings\n");
  EXPECT_EQ(result, 1);
}

// The front end shows the device and the system's words, so that a user can
// tell a missing device from a busy or forbidden one.
TEST(OpenComport, RecordsWhyTheSystemRefusedIt) {
  PtyPair held;
  PtyPair forbidden;
  int result = -1;
  ASSERT_EQ(open_port(2, held.slave_path(), 57600, result), "");
  ASSERT_EQ(fchmod(forbidden.slave(), 0), 0);
  const struct {
    std::string device;
    RS232_OpenFault fault;
    const char *reason;
    bool only_for_a_user;  // root opens it anyway
  } cases[] = {
      {"/nonexistent/ttyUSB0", RS232_OpenFault::missing, "No such file or directory", false},
      {held.slave_path(), RS232_OpenFault::busy, "the port is held by another program", false},
      {forbidden.slave_path(), RS232_OpenFault::denied, "Permission denied", true},
      {"/dev/null", RS232_OpenFault::settings, "Inappropriate ioctl for device", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.device);
    if (c.only_for_a_user && geteuid() == 0) continue;
    open_port(0, c.device, 57600, result);
    EXPECT_EQ(result, 1);
    const RS232_OpenFailure failure = RS232_LastOpenFailure(0);
    EXPECT_EQ(failure.fault, c.fault);
    EXPECT_EQ(failure.device, c.device);
    EXPECT_EQ(failure.reason, c.reason);
  }
  RS232_CloseComport(2);

  // An open that works, or one refused before the system was asked, has no cause.
  open_port(0, "/nonexistent/ttyUSB0", 57600, result);
  ASSERT_EQ(RS232_LastOpenFailure(0).fault, RS232_OpenFault::missing);
  open_port(0, "/nonexistent/ttyUSB0", 12345, result);
  EXPECT_EQ(RS232_LastOpenFailure(0).fault, RS232_OpenFault::none);
  open_port(0, held.slave_path(), 57600, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(RS232_LastOpenFailure(0).fault, RS232_OpenFault::none);
  EXPECT_EQ(RS232_LastOpenFailure(0).reason, "");
  EXPECT_EQ(RS232_LastOpenFailure(16).fault, RS232_OpenFault::none);
  RS232_CloseComport(0);
}

TEST(OpenComport, RefusesAPortThatIsAlreadyHeldAndReleasesItOnClose) {
  PtyPair pty;
  int result = -1;
  ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
  ASSERT_EQ(result, 0);
  EXPECT_EQ(exclusive_flag(pty.slave()), 1);
  EXPECT_EQ(open_port(1, pty.slave_path(), 57600, result), "unable to open comport\n");
  EXPECT_EQ(result, 1);
  // The refused open leaves the holder's flag alone.
  EXPECT_EQ(exclusive_flag(pty.slave()), 1);
  RS232_CloseComport(0);
  // The test's own handle keeps the tty alive: the flag must not outlive the close.
  EXPECT_EQ(exclusive_flag(pty.slave()), 0);
  EXPECT_EQ(open_port(1, pty.slave_path(), 57600, result), "");
  EXPECT_EQ(result, 0);
  RS232_CloseComport(1);
  EXPECT_EQ(exclusive_flag(pty.slave()), 0);
}

TEST(OpenComport, OpeningAnOpenIndexAgainReleasesItsFirstPort) {
  PtyPair first;
  PtyPair second;
  int result = -1;
  ASSERT_EQ(open_port(0, first.slave_path(), 57600, result), "");
  ASSERT_EQ(open_port(0, second.slave_path(), 57600, result), "");
  EXPECT_EQ(exclusive_flag(first.slave()), 0);
  EXPECT_EQ(open_port(1, first.slave_path(), 57600, result), "");
  RS232_CloseComport(1);
  RS232_CloseComport(0);
}

TEST(PortIndex, AClosedOrOutOfRangeIndexTouchesNoOtherPort) {
  PtyPair closed;
  PtyPair other;
  int result = -1;
  ASSERT_EQ(open_port(0, closed.slave_path(), 57600, result), "");
  RS232_CloseComport(0);
  // Most likely gets the descriptor that index 0 had.
  ASSERT_EQ(open_port(1, other.slave_path(), 57600, result), "");

  for (int index : {0, -1, 16, 1000, INT_MIN}) {
    SCOPED_TRACE(index);
    unsigned char buffer[8] = {};
    EXPECT_EQ(RS232_PollComport(index, buffer, sizeof buffer), 0);
    EXPECT_EQ(RS232_SendByte(index, 'x'), 1);
    EXPECT_EQ(RS232_SendBuf(index, buffer, sizeof buffer), -1);
    RS232_cputs(index, "HEADER\n");
    RS232_enableDTR(index);
    RS232_disableRTS(index);
    EXPECT_EQ(RS232_IsCTSEnabled(index), 0);
    EXPECT_EQ(RS232_IsDSREnabled(index), 0);
    EXPECT_EQ(RS232_IsGone(index), 0);
    EXPECT_STREQ(RS232_GoneReason(index), "");
    RS232_CloseComport(index);
  }

  // Port 1 is still open, and none of the above reached it.
  EXPECT_EQ(RS232_SendByte(1, '!'), 0);
  EXPECT_EQ(other.read_from_port(1), "!");
  other.write_to_port("y");
  EXPECT_EQ(poll_until(1, 1, 16), "y");
  RS232_CloseComport(1);
}

// A device chosen for the index beats its variable, until it is taken back.
TEST(OpenComport, OpensTheDeviceChosenForTheIndex) {
  PtyPair pty;
  int result = -1;
  route_port(2, "/nonexistent/ttyUSB2");
  RS232_SetDevice(2, pty.slave_path().c_str());
  EXPECT_EQ(output_of(RS232_OpenComport, 2, 57600, result), "");
  ASSERT_EQ(result, 0);
  RS232_CloseComport(2);

  RS232_SetDevice(2, nullptr);
  EXPECT_EQ(output_of(RS232_OpenComport, 2, 57600, result), "unable to open comport\n");
  EXPECT_EQ(result, 1);
}

// What the loop waiting for a reader plugged back in looks at: the device
// itself, also while another program holds it.
TEST(DeviceIsThere, WhileTheDeviceStandsWhereTheIndexOpens) {
  EXPECT_EQ(RS232_DeviceIsThere(RS232_PORT_COUNT), 0);
  route_port(3, "/nonexistent/ttyUSB3");
  EXPECT_EQ(RS232_DeviceIsThere(3), 0);
  {
    PtyPair pty;
    RS232_SetDevice(3, pty.slave_path().c_str());
    EXPECT_EQ(RS232_DeviceIsThere(3), 1);
    int result = -1;
    output_of(RS232_OpenComport, 3, 57600, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(RS232_DeviceIsThere(3), 1);
    RS232_CloseComport(3);
  }
  RS232_SetDevice(3, nullptr);
  EXPECT_EQ(RS232_DeviceIsThere(3), 0);
}

TEST(OpenComport, DoesNotHoldADeviceItFailedToConfigure) {
  int result = -1;
  ASSERT_EQ(open_port(0, "/dev/null", 57600, result), "unable to set comport dcb settings\n");
  // A second failing open reaches the same step, so the first let go of it.
  EXPECT_EQ(open_port(1, "/dev/null", 57600, result), "unable to set comport dcb settings\n");
}

class OpenPort : public testing::Test {
 protected:
  void SetUp() override {
    int result = -1;
    ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
    ASSERT_EQ(result, 0);
  }
  void TearDown() override {
    RS232_CloseComport(0);
    stand_in_driver_line_errors = kNoCount;
  }
  PtyPair pty;
};

TEST_F(OpenPort, PollReturnsNothingWhenNothingHasArrivedAndTheLineIsNotGone) {
  unsigned char buffer[16];
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RS232_PollComport(0, buffer, sizeof buffer), 0);
  EXPECT_EQ(RS232_PollComport(0, buffer, 0), 0);
  EXPECT_EQ(RS232_PollComport(0, buffer, -5), 0);
  EXPECT_EQ(RS232_IsGone(0), 0);
  EXPECT_STREQ(RS232_GoneReason(0), "");
  EXPECT_EQ(RS232_SendByte(0, 'x'), 0);
}

// Whichever call meets the hang-up first, the port is gone and stays quiet.
TEST(GonePort, AHungUpLineIsSeenByAPollOrASendAndFailsEverythingAfter) {
  for (bool poll_first : {true, false}) {
    SCOPED_TRACE(poll_first ? "poll first" : "send first");
    PtyPair pty;
    int result = -1;
    ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
    pty.hang_up();

    unsigned char buffer[16];
    if (poll_first) {
      EXPECT_EQ(RS232_PollComport(0, buffer, sizeof buffer), 0);
    } else {
      EXPECT_EQ(RS232_SendByte(0, 'H'), 1);
    }
    EXPECT_EQ(RS232_IsGone(0), 1);
    EXPECT_STREQ(RS232_GoneReason(0), "the line hung up");

    EXPECT_EQ(RS232_PollComport(0, buffer, sizeof buffer), 0);
    EXPECT_EQ(RS232_SendByte(0, 'H'), 1);
    EXPECT_EQ(RS232_SendBuf(0, buffer, sizeof buffer), -1);
    RS232_cputs(0, "HEADER\n");
    RS232_CloseComport(0);
    EXPECT_EQ(RS232_IsGone(0), 1) << "the answer outlives the close";
    EXPECT_STREQ(RS232_GoneReason(0), "the line hung up");
  }

  PtyPair fresh;
  int result = -1;
  ASSERT_EQ(open_port(0, fresh.slave_path(), 57600, result), "");
  EXPECT_EQ(RS232_IsGone(0), 0);
  EXPECT_STREQ(RS232_GoneReason(0), "");
  EXPECT_EQ(RS232_SendByte(0, 'H'), 0);
  EXPECT_EQ(fresh.read_from_port(1), "H");
  RS232_CloseComport(0);
}

// Linux drops what the port had not read when the master closes; whatever a
// kernel keeps must come first, in order, and then the port is gone.
TEST(GonePort, BytesSentBeforeTheHangUpComeFirstIfTheKernelKeepsThem) {
  PtyPair pty;
  int result = -1;
  ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
  const std::string sent = "TETRIS\n1\n";
  pty.write_to_port(sent);
  pty.hang_up();

  std::string received;
  unsigned char buffer[64];
  for (long spins = 0; RS232_IsGone(0) == 0 && spins < 20000000; ++spins) {
    received.append(reinterpret_cast<char *>(buffer),
                    static_cast<size_t>(RS232_PollComport(0, buffer, sizeof buffer)));
  }
  EXPECT_EQ(RS232_IsGone(0), 1);
  EXPECT_EQ(sent.compare(0, received.size(), received), 0) << received;
  RS232_CloseComport(0);
}

// Windows hands its reasons over as sentences; they are shown inside one.
TEST(GonePort, TheReasonIsTrimmedToAPhraseAndTheFirstOneStays) {
  const struct {
    const char *system_text;
    const char *reason;
  } cases[] = {
      {"The device is not ready.\r\n", "The device is not ready"},
      {"Not ready.", "Not ready"},
      {"Input/output error", "Input/output error"},
      {".\r\n", "the port failed"},
  };
  PtyPair pty;
  for (const auto &c : cases) {
    int result = -1;
    ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
    rs232_mark_gone(0, c.system_text);
    rs232_mark_gone(0, "a later failure");
    EXPECT_STREQ(RS232_GoneReason(0), c.reason);
  }
  RS232_CloseComport(0);
}

// The master never reads, so the tty's output fills up and stays full.
TEST_F(OpenPort, AWriteTheLineNeverTakesGivesUpAndMarksThePortGone) {
  const std::vector<unsigned char> block(1 << 20, 0x5A);
  EXPECT_EQ(RS232_SendBuf(0, block.data(), static_cast<int>(block.size())), -1);
  EXPECT_EQ(RS232_IsGone(0), 1);
  EXPECT_STREQ(RS232_GoneReason(0), "the reader takes no data");
  EXPECT_EQ(RS232_SendByte(0, 'x'), 1);
}

// No pty counts line errors: the driver's count is a stand-in here.
TEST_F(OpenPort, CountsLineErrorsFromTheOpenOnAndKeepsThemAfterTheClose) {
  RS232_CloseComport(0);
  stand_in_driver_line_errors = 7;  // the device's, from before this port opened
  int result = -1;
  ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
  pty.write_to_port("HEADER");
  EXPECT_EQ(poll_until(0, 6, 16), "HEADER");
  EXPECT_EQ(RS232_LineErrors(0), 0);
  stand_in_driver_line_errors = 10;
  EXPECT_EQ(RS232_LineErrors(0), 3);
  stand_in_driver_line_errors = 12;
  EXPECT_EQ(RS232_LineErrors(0), 5);
  RS232_CloseComport(0);
  stand_in_driver_line_errors = 20;  // no longer this port's
  EXPECT_EQ(RS232_LineErrors(0), 5);

  ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
  EXPECT_EQ(RS232_LineErrors(0), 0);
  stand_in_driver_line_errors = 21;
  EXPECT_EQ(RS232_LineErrors(0), 1);
  for (int index : {-1, 16}) EXPECT_EQ(RS232_LineErrors(index), 0);
}

// A driver that kept no count when the port opened (a pty's) is not asked
// again.
TEST_F(OpenPort, SeesNoLineErrorsWhereTheDriverKeptNoCountAtTheOpen) {
  stand_in_driver_line_errors = 3;
  EXPECT_EQ(RS232_LineErrors(0), 0);
}

TEST_F(OpenPort, PollTakesAtMost4096BytesAndLosesNone) {
  std::string sent;
  for (int i = 0; i < 10000; ++i) sent.push_back(static_cast<char>(i * 31 + i / 7));
  pty.write_to_port(sent);
  EXPECT_EQ(poll_until(0, sent.size(), 10000), sent);
}

TEST_F(OpenPort, SendsBytesTextAndBuffersUnchanged) {
  EXPECT_EQ(RS232_SendByte(0, 0x00), 0);
  EXPECT_EQ(RS232_SendByte(0, 0xFF), 0);
  RS232_cputs(0, "");
  RS232_cputs(0, "HEADER\n\r");
  const unsigned char buffer[] = {1, 2, 3, 10, 13, 0};
  EXPECT_EQ(RS232_SendBuf(0, buffer, sizeof buffer), static_cast<int>(sizeof buffer));
  EXPECT_EQ(RS232_SendBuf(0, buffer, 0), 0);
  EXPECT_EQ(pty.read_from_port(16), std::string("\x00\xFF" "HEADER\n\r\x01\x02\x03\n\r\x00", 16));
}

TEST_F(OpenPort, ReportsNoModemLinesOnADeviceThatHasNone) {
  RS232_disableDTR(0);
  RS232_enableDTR(0);
  RS232_disableRTS(0);
  RS232_enableRTS(0);
  EXPECT_EQ(RS232_IsCTSEnabled(0), 0);
  EXPECT_EQ(RS232_IsDSREnabled(0), 0);
}
