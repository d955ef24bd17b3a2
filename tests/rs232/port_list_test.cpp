// The Linux port listing, against a scratch folder standing in for /dev and
// /sys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rs232/rs232.h"

namespace fs = std::filesystem;

namespace {

class PortListing : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ravelquist-dev-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    sys_ = root_ / "sys";
    for (int com = 1; com <= RS232_PORT_COUNT; ++com) {
      unsetenv(("RAVELQUIST_COM" + std::to_string(com)).c_str());
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  void device(const std::string &name) { std::ofstream(root_ / name).put('\0'); }
  void by_id(const std::string &name, const std::string &target) {
    fs::create_directories(root_ / "serial" / "by-id");
    fs::create_symlink(target, root_ / "serial" / "by-id" / name);
  }
  // `tty`'s sysfs device: `device_path` under sys/devices, linked from
  // sys/class/tty as the kernel does. With `ids`, the USB device `usb_levels`
  // folders above it holds them as idVendor and idProduct do.
  void sysfs(const std::string &tty, const std::string &device_path, const char *vendor = nullptr,
             const char *product = nullptr, int usb_levels = 0) {
    fs::path device = sys_ / "devices" / device_path;
    fs::create_directories(device);
    fs::create_directories(sys_ / "class" / "tty" / tty);
    fs::create_symlink(fs::relative(device, sys_ / "class" / "tty" / tty),
                       sys_ / "class" / "tty" / tty / "device");
    fs::path usb = device;
    for (int level = 0; level < usb_levels; ++level) usb = usb.parent_path();
    if (vendor != nullptr) std::ofstream(usb / "idVendor") << vendor << "\n";
    if (product != nullptr) std::ofstream(usb / "idProduct") << product << "\n";
  }
  std::string at(const std::string &name) const { return (root_ / name).string(); }
  std::vector<RS232_PortDetails> details() const {
    return RS232_ListPortDetailsUnder(root_.string(), sys_.string());
  }
  std::vector<std::string> list() const {
    std::vector<std::string> lines;
    for (const RS232_PortDetails &port : details()) lines.push_back(port.line);
    return lines;
  }

  fs::path root_;
  fs::path sys_;
};

}  // namespace

TEST_F(PortListing, NamesByIdDevicesFirstThenOthersEachWithTheComThatReachesIt) {
  for (const char *name : {"ttyUSB0", "ttyUSB3", "ttyUSB10", "ttyUSB2x", "ttyACM0", "ttyACM9",
                           "ttyS0", "console"}) {
    device(name);
  }
  by_id("usb-Arduino_Uno_1234-if00", "../../ttyACM0");
  by_id("usb-1a86_USB_Serial-if00-port0", "../../ttyUSB3");
  by_id("usb-unplugged-if00-port0", "../../ttyUSB5");  // a link left dangling
  setenv("RAVELQUIST_COM1", "/dev/pts/4", 1);         // COM1 no longer reaches ttyUSB0
  setenv("RAVELQUIST_COM16", "/dev/ttyS9", 1);
  setenv("RAVELQUIST_COM2", "", 1);  // empty: not set

  EXPECT_EQ(list(), (std::vector<std::string>{
                        at("ttyUSB3") + "  COM4  usb-1a86_USB_Serial-if00-port0",
                        at("ttyACM0") + "  COM9  usb-Arduino_Uno_1234-if00",
                        at("ttyUSB0"),
                        at("ttyUSB10"),
                        at("ttyACM9"),
                        "/dev/pts/4  COM1 (RAVELQUIST_COM1)",
                        "/dev/ttyS9  COM16 (RAVELQUIST_COM16)",
                    }));
}

TEST_F(PortListing, IsEmptyWithoutSerialDevices) {
  device("ttyS0");
  device("tty1");
  EXPECT_TRUE(list().empty());
  fs::remove_all(root_);
  EXPECT_TRUE(list().empty());  // no folder at all
}

// ttyUSB sits a folder below its USB interface, ttyACM is the interface; the
// ids are on the USB device above either. Ports of other buses, and ports
// the user names through a variable, carry none.
TEST_F(PortListing, GivesTheUsbIdsOfTheDeviceAboveEachTty) {
  for (const char *name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyACM1", "ttyACM2", "ttyUSB2"}) {
    device(name);
  }
  by_id("usb-1a86_USB_Serial-if00-port0", "../../ttyUSB0");
  sysfs("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "1a86", "7523", 2);
  sysfs("ttyUSB1", "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB1", "0403", "6001", 2);
  sysfs("ttyACM0", "pci0000:00/usb1/1-3/1-3:1.0", "2341", "0043", 1);
  sysfs("ttyACM1", "platform/serial-acm/tty");  // no USB device above
  sysfs("ttyACM2", "pci0000:00/usb1/1-4/1-4:1.0", "10c4", "zz", 1);  // unreadable
  // ttyUSB2 has no sysfs entry at all.
  setenv("RAVELQUIST_COM3", at("ttyUSB1").c_str(), 1);

  const std::vector<RS232_PortDetails> ports = details();
  ASSERT_EQ(ports.size(), 7u);
  const struct {
    std::string name;
    int vendor;  // -1: no ids
    int product;
  } expected[] = {
      {at("ttyUSB0"), 0x1A86, 0x7523}, {at("ttyUSB1"), 0x0403, 0x6001},
      {at("ttyUSB2"), -1, -1},         {at("ttyACM0"), 0x2341, 0x0043},
      {at("ttyACM1"), -1, -1},         {at("ttyACM2"), -1, -1},
      {at("ttyUSB1"), -1, -1},  // as RAVELQUIST_COM3
  };
  for (size_t index = 0; index < ports.size(); ++index) {
    const RS232_PortDetails &port = ports[index];
    EXPECT_EQ(port.name, expected[index].name) << port.line;
    EXPECT_EQ(port.line.rfind(port.name, 0), 0u) << port.line;
    ASSERT_EQ(port.usb.has_value(), expected[index].vendor >= 0) << port.line;
    if (!port.usb) continue;
    EXPECT_EQ(port.usb->vendor, unsigned(expected[index].vendor)) << port.line;
    EXPECT_EQ(port.usb->product, unsigned(expected[index].product)) << port.line;
  }
}
