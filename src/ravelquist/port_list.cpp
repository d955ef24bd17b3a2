#include "ravelquist/port_list.h"

#include <cstdio>
#include <string>
#include <vector>

#include "rs232/rs232.h"

void print_port_list() {
  const std::vector<std::string> ports = RS232_ListPorts();
  if (ports.empty()) std::printf("No serial ports found\n");
  for (const std::string &port : ports) std::printf("%s\n", port.c_str());
}
