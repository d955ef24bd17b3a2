#pragma once
// Reading the USB ids out of a Windows hardware id: plain text, so that it is
// tested on every build.
#include <optional>
#include <string>

#include "rs232.h"

// The ids of "USB\VID_1A86&PID_7523&REV_0254", or of the FTDI driver's own
// "FTDIBUS\COMPORT&VID_0403&PID_6001"; none when the id holds no such pair.
std::optional<RS232_UsbIds> rs232_usb_ids_of_hardware_id(const std::string &hardware_id);
