#include "rs232/rs232.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "pty_pair.h"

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

}  // namespace

TEST(OpenComport, ConfiguresRaw8N1WithoutFlowControlAtEverySpeed) {
  const int speeds[] = {110,    300,    600,    1200,   2400,   4800,   9600,   19200,
                        38400,  57600,  115200, 128000, 256000, 500000, 1000000};
  for (int speed : speeds) {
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

TEST(OpenComport, RefusesAPortThatIsAlreadyHeldAndReleasesItOnClose) {
  PtyPair pty;
  int result = -1;
  ASSERT_EQ(open_port(0, pty.slave_path(), 57600, result), "");
  ASSERT_EQ(result, 0);
  EXPECT_EQ(open_port(1, pty.slave_path(), 57600, result), "unable to open comport\n");
  EXPECT_EQ(result, 1);
  RS232_CloseComport(0);
  EXPECT_EQ(open_port(1, pty.slave_path(), 57600, result), "");
  EXPECT_EQ(result, 0);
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
  void TearDown() override { RS232_CloseComport(0); }
  PtyPair pty;
};

TEST_F(OpenPort, PollReturnsNothingWhenNothingHasArrived) {
  unsigned char buffer[16];
  EXPECT_EQ(RS232_PollComport(0, buffer, sizeof buffer), 0);
  EXPECT_EQ(RS232_PollComport(0, buffer, 0), 0);
  EXPECT_EQ(RS232_PollComport(0, buffer, -5), 0);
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
