#pragma once
#include <string>
#include <vector>

// The serial ports present, one line each, or "No serial ports found".
std::vector<std::string> port_list_lines();
void print_port_list();
