/*
 * Recognises cartridge readers among the serial ports by comparing USB ids with a fixed table of
 * chips. reader_chip does the lookup, and both the filter and the printed lines rely on it, so
 * they agree on what a reader is. reader_chip_ids gives out the same table for choosers that
 * filter by themselves.
 */
#include "ravelquist/cli/port_list.h"

#include <cstdio>
#include <string>

namespace {

// USB product ids have 16 bits, at most 0xFFFF, so this value can not be mistaken for a real one.
constexpr unsigned ANY_PRODUCT = 0x10000;

// The USB serial chips that cartridge readers are commonly built on.
struct ReaderChip {
  unsigned vendor;
  unsigned product;  // ANY_PRODUCT: every product of the vendor
  const char *chip;
};
constexpr ReaderChip READER_CHIPS[] = {
    {0x1A86, 0x7523, "CH340"},      {0x1A86, 0x5523, "CH341"},   {0x1A86, 0x55D4, "CH9102"},
    {0x0403, 0x6001, "FTDI"},       {0x0403, 0x6010, "FTDI"},    {0x0403, 0x6011, "FTDI"},
    {0x0403, 0x6014, "FTDI"},       {0x0403, 0x6015, "FTDI"},    {0x10C4, 0xEA60, "CP210x"},
    {0x10C4, 0xEA70, "CP210x"},     {0x10C4, 0xEA71, "CP210x"},
    {0x2341, ANY_PRODUCT, "Arduino"},  // arduino.cc
    {0x2A03, ANY_PRODUCT, "Arduino"},  // arduino.org
};

}  // namespace

std::vector<ReaderChipIds> reader_chip_ids() {
  std::vector<ReaderChipIds> ids;
  for (const ReaderChip &known : READER_CHIPS) {
    std::optional<unsigned> product;
    // The marker stays inside this file: callers get an empty product instead, and must take it as
    // a match for the whole vendor.
    if (known.product != ANY_PRODUCT) product = known.product;
    ids.push_back({known.vendor, product});
  }
  return ids;
}

const char *reader_chip(const RS232_PortDetails &port) {
  // A port without USB ids can not be matched, and port.usb must hold a value before the loop
  // reads it.
  if (!port.usb) return nullptr;
  for (const ReaderChip &known : READER_CHIPS) {
    // The vendor has to match in either case: 0x1A86 with 0x7523 is a CH340, 0x1A86 with a product
    // not in the table is no reader, and 0x2341 matches with whatever product.
    if (port.usb->vendor == known.vendor &&
        (known.product == ANY_PRODUCT || port.usb->product == known.product)) {
      return known.chip;
    }
  }
  return nullptr;
}

std::vector<RS232_PortDetails> reader_ports(const std::vector<RS232_PortDetails> &ports) {
  std::vector<RS232_PortDetails> readers;
  for (const RS232_PortDetails &port : ports) {
    if (reader_chip(port) != nullptr) readers.push_back(port);
  }
  return readers;
}

std::vector<std::string> port_lines(const std::vector<RS232_PortDetails> &ports,
                                    const char *none_found) {
  // An empty list still gives one line, so print_ports has something to say when there are no
  // ports.
  if (ports.empty()) return {none_found};
  std::vector<std::string> lines;
  for (const RS232_PortDetails &port : ports) {
    const char *chip = reader_chip(port);
    lines.push_back(chip != nullptr ? port.line + "  (reader chip: " + chip + ")" : port.line);
  }
  return lines;
}

void print_ports(const std::vector<RS232_PortDetails> &ports) {
  for (const std::string &line : port_lines(ports)) std::printf("%s\n", line.c_str());
}

void print_port_list() { print_ports(RS232_ListPortDetails()); }
