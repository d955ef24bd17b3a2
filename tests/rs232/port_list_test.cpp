// The Linux port listing, against a scratch folder standing in for /dev.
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
  std::string at(const std::string &name) const { return (root_ / name).string(); }
  std::vector<std::string> list() const { return RS232_ListPortsUnder(root_.string()); }

  fs::path root_;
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
