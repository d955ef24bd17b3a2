/*
 * Lists the serial ports for the console, with a sentence in place of an empty list, so something
 * is printed either way.
 */
#include "ravelquist/port_list.h"

#include <cstdio>
#include <string>
#include <vector>

#include "rs232/rs232.h"

std::vector<std::string> port_list_lines() {
  std::vector<std::string> ports = RS232_ListPorts();
  if (ports.empty()) ports.push_back("No serial ports found");
  return ports;
}

void print_port_list() {
  for (const std::string &line : port_list_lines()) std::printf("%s\n", line.c_str());
}
