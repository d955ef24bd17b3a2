/*
 * Checks how the text given for a port is parsed into a PortName, how choose_port turns that into
 * an index and a device, and how messages word it. A `com` of 0 means that the path names the
 * port. The outcome of choose_port is read back through cport_nr and the fake line, so
 * fake::reset() comes before each choice to clear the last one.
 */
#include "ravelquist/cli/port_choice.h"

#include <gtest/gtest.h>

#include "fake_line.h"
#include "ravelquist/cli/settings.h"
#include "rs232/rs232.h"

// Only digits after COM make a number: COM0 and COM256 are out of range and refused, while COMX
// and COM3: pass as paths.
TEST(ParsePortName, TellsComPortsFromPathsAndRefusesWhatNamesNoPort) {
  const struct {
    const char *text;
    int com;           // -1: refused
    const char *path;
  } cases[] = {
      {"COM1", 1, ""},
      {"com3", 3, ""},
      {"Com16", 16, ""},
      {"\\\\.\\COM7", 7, ""},
      {"COM0", -1, ""},
      {"COM256", -1, ""},
      {"COM99999999", -1, ""},
      {"", -1, ""},
      {"COM", 0, "COM"},
      {"COMX", 0, "COMX"},
      {"COM3:", 0, "COM3:"},
      {"/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
      {"/dev/cu.usbserial-1410", 0, "/dev/cu.usbserial-1410"},
      {"\\\\.\\CNCA0", 0, "\\\\.\\CNCA0"},
  };
  for (const auto &c : cases) {
    std::string error;
    std::optional<PortName> name = parse_port_name(c.text, error);
    if (c.com < 0) {
      EXPECT_FALSE(name) << c.text;
      EXPECT_NE(error, "") << c.text;
      continue;
    }
    // ASSERT ends the test here, as the lines below dereference the optional.
    ASSERT_TRUE(name) << c.text << ": " << error;
    EXPECT_EQ(name->com, c.com) << c.text;
    EXPECT_EQ(name->path, c.path) << c.text;
  }
}

// Windows names COM ports up to 255; elsewhere COMn is one of the sixteen
// indices, and anything else is reached by its path.
TEST(ParsePortName, ReachesComNumbersAsFarAsThisSystemNamesThem) {
  std::string error;
  EXPECT_TRUE(parse_port_name("COM" + std::to_string(RS232_COM_LIMIT), error));
  EXPECT_FALSE(parse_port_name("COM" + std::to_string(RS232_COM_LIMIT + 1), error));
  // The refusal states the range: with a limit of 16 it must contain "COM1 to COM16".
  EXPECT_NE(error.find("COM1 to COM" + std::to_string(RS232_COM_LIMIT)), std::string::npos)
      << error;
}

TEST(ChoosePort, ComPortsWithinTheTableKeepTheirIndexAndOthersGetADevice) {
  fake::reset();
  choose_port({3, ""});
  // Indices count from 0, so COM3 is index 2 and needs no device of its own.
  EXPECT_EQ(cport_nr, 2);
  EXPECT_EQ(fake::chosen_device(2), "");

  fake::reset();
  choose_port({0, "/dev/ttyACM0"});
  EXPECT_EQ(fake::chosen_device(cport_nr), "/dev/ttyACM0");

  fake::reset();
  choose_port({20, ""});
  // COM20 lies beyond the sixteen indices, so it is reached by device path; which index carries it
  // is left open.
  EXPECT_EQ(fake::chosen_device(cport_nr), "\\\\.\\COM20");
}

TEST(PortLabel, NamesTheComNumberOrThePathAsMessagesDo) {
  EXPECT_EQ(port_label({3, ""}), "COM3");
  EXPECT_EQ(port_label({20, ""}), "COM20");
  EXPECT_EQ(port_label({0, "/dev/ttyACM0"}), "/dev/ttyACM0");
}

TEST(OpeningLine, NamesTheComNumberOrThePath) {
  EXPECT_EQ(opening_line({20, ""}), "Opening COM PORT 20...\n\n");
  EXPECT_EQ(opening_line({0, "/dev/ttyUSB0"}), "Opening PORT /dev/ttyUSB0...\n\n");
}

TEST(ParsePortName, AutoInAnyCaseLeavesThePortToBeFound) {
  for (const char *text : {"auto", "AUTO", "Auto"}) {
    std::string error;
    const std::optional<PortName> name = parse_port_name(text, error);
    ASSERT_TRUE(name) << text;
    EXPECT_TRUE(name->automatic) << text;
  }
  // Only the whole word counts, and such a path is kept as typed, prefix included.
  for (const char *text : {"./auto", "autos", "\\\\.\\auto"}) {
    std::string error;
    const std::optional<PortName> name = parse_port_name(text, error);
    ASSERT_TRUE(name) << text;
    EXPECT_FALSE(name->automatic) << text;
    EXPECT_EQ(name->path, text);
  }
}
