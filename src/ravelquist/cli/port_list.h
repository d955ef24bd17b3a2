#pragma once
#include <optional>
#include <string>
#include <vector>

#include "rs232/rs232.h"

// The chip of a usual cartridge reader that a port's USB ids name ("CH340",
// "FTDI", "CP210x", "Arduino", ...); nullptr for any other port.
const char *reader_chip(const RS232_PortDetails &port);

// The ids of those chips, for a chooser that filters ports by them; no
// product where every product of the vendor is one.
struct ReaderChipIds {
  unsigned vendor;
  std::optional<unsigned> product;
};
std::vector<ReaderChipIds> reader_chip_ids();

// The ports that look like a cartridge reader, in the order given.
std::vector<RS232_PortDetails> reader_ports(const std::vector<RS232_PortDetails> &ports);

// One line each, those that look like a reader marked with their chip, or
// `none_found` when there are none.
std::vector<std::string> port_lines(const std::vector<RS232_PortDetails> &ports,
                                    const char *none_found = "No serial ports found");
void print_ports(const std::vector<RS232_PortDetails> &ports);

// The serial ports present, as print_ports shows them.
void print_port_list();
