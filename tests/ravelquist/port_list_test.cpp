#include "ravelquist/cli/port_list.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_line.h"
#include "scratch.h"

namespace {

RS232_PortDetails usb_port(const std::string &name, unsigned vendor, unsigned product) {
  return {name + "  usb-adapter", name, RS232_UsbIds{vendor, product}};
}

}  // namespace

TEST(ReaderChip, KnowsTheUsualReaderChipsAndNothingElse) {
  const struct {
    unsigned vendor, product;
    const char *chip;  // nullptr: not a reader's
  } cases[] = {
      {0x1A86, 0x7523, "CH340"},  {0x1A86, 0x5523, "CH341"},   {0x1A86, 0x55D4, "CH9102"},
      {0x0403, 0x6001, "FTDI"},   {0x0403, 0x6010, "FTDI"},    {0x0403, 0x6011, "FTDI"},
      {0x0403, 0x6014, "FTDI"},   {0x0403, 0x6015, "FTDI"},    {0x10C4, 0xEA60, "CP210x"},
      {0x10C4, 0xEA70, "CP210x"}, {0x10C4, 0xEA71, "CP210x"},  {0x2341, 0x0043, "Arduino"},
      {0x2341, 0x8036, "Arduino"}, {0x2A03, 0x0043, "Arduino"},
      {0x1A86, 0xE008, nullptr},  // the same maker's HID bridge
      {0x0403, 0x6002, nullptr},  {0x10C4, 0x8A2A, nullptr},
      {0x067B, 0x2303, nullptr},  // Prolific: not among the usual readers
      {0x7523, 0x1A86, nullptr},  // vendor and product swapped
  };
  for (const auto &c : cases) {
    const char *chip = reader_chip(usb_port("/dev/ttyUSB0", c.vendor, c.product));
    EXPECT_STREQ(chip, c.chip) << std::hex << c.vendor << ":" << c.product;
  }
  EXPECT_EQ(reader_chip({"/dev/ttyS0", "/dev/ttyS0", std::nullopt}), nullptr);
}

// The lines stay as they were, for the scripts that read them; a reader's
// port gains its chip at the end.
TEST(PortList, MarksThePortsThatLookLikeAReader) {
  fake::reset();
  fake::set_port_details({
      usb_port("/dev/ttyUSB0", 0x1A86, 0x7523),
      usb_port("/dev/ttyUSB1", 0x067B, 0x2303),
      {"/dev/pts/3  COM1 (RAVELQUIST_COM1)", "/dev/pts/3", std::nullopt},
      {"COM4  USB-SERIAL CH340 (COM4)", "COM4", RS232_UsbIds{0x1A86, 0x7523}},
  });
  EXPECT_EQ(output_of(print_port_list),
            "/dev/ttyUSB0  usb-adapter  (reader chip: CH340)\n"
            "/dev/ttyUSB1  usb-adapter\n"
            "/dev/pts/3  COM1 (RAVELQUIST_COM1)\n"
            "COM4  USB-SERIAL CH340 (COM4)  (reader chip: CH340)\n");
}
