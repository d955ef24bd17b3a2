// The USB ids in Windows hardware ids, as the device manager gives them.
#include <gtest/gtest.h>

#include "rs232/rs232_hardware_id.h"

TEST(HardwareId, FindsTheVendorAndProductFieldsWhereverTheyStand) {
  const struct {
    const char *id;
    int vendor;  // -1: no ids
    int product;
  } cases[] = {
      {"USB\\VID_1A86&PID_7523&REV_0254", 0x1A86, 0x7523},
      {"USB\\VID_1A86&PID_7523", 0x1A86, 0x7523},
      {"FTDIBUS\\COMPORT&VID_0403&PID_6001", 0x0403, 0x6001},  // the FTDI driver's own bus
      {"USB\\VID_2341&PID_8036&MI_00", 0x2341, 0x8036},       // one interface of a composite
      {"usb\\vid_10c4&pid_ea60", 0x10C4, 0xEA60},
      {"USB\\PID_7523&VID_1A86", 0x1A86, 0x7523},
      {"ACPI\\PNP0501", -1, -1},  // a port on the board
      {"*PNP0501", -1, -1},
      {"USB\\VID_1A86", -1, -1},
      {"USB\\VID_1A86&PID_752", -1, -1},
      {"USB\\VID_1A86&PID_75233", -1, -1},
      {"USB\\VID_1A8G&PID_7523", -1, -1},
      {"BTHENUM\\{00001101-0000-1000-8000-00805f9b34fb}_VID&00010075_PID&0100", -1, -1},
      {"", -1, -1},
  };
  for (const auto &c : cases) {
    const std::optional<RS232_UsbIds> ids = rs232_usb_ids_of_hardware_id(c.id);
    ASSERT_EQ(ids.has_value(), c.vendor >= 0) << c.id;
    if (!ids) continue;
    EXPECT_EQ(ids->vendor, unsigned(c.vendor)) << c.id;
    EXPECT_EQ(ids->product, unsigned(c.product)) << c.id;
  }
}
