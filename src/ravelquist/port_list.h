#pragma once

// The serial ports present, one line each, or "No serial ports found".
void print_port_list();
