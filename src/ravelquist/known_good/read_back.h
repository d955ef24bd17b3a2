#pragma once
#include <string>
#include <vector>

// The line that compares a save read back from the cartridge with the bytes
// that were sent to it. A read-back that runs short differs at every byte it
// lacks; bytes beyond those sent are not compared.
std::string read_back_verdict(const std::vector<unsigned char> &sent,
                              const std::vector<unsigned char> &read_back);
