// The serial ports present on Windows: the Ports class of the device manager,
// merged with the system's own table of serial ports.
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "rs232.h"

namespace {

// COM ports sort by number, so COM10 comes after COM9; anything else after them.
int com_number(const std::string &port) {
  if (port.size() < 4 || port.compare(0, 3, "COM") != 0) return 0;
  return std::atoi(port.c_str() + 3);
}

struct ByComNumber {
  bool operator()(const std::string &a, const std::string &b) const {
    int na = com_number(a), nb = com_number(b);
    if (na != nb) return na == 0 ? false : nb == 0 ? true : na < nb;
    return a < b;
  }
};

using PortNames = std::map<std::string, std::string, ByComNumber>;  // port -> what it is

std::string registry_text(HKEY key, const char *value) {
  char text[256];
  DWORD type = 0, size = sizeof text - 1;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  text[size] = '\0';
  return text;
}

void add_present_devices(PortNames &ports) {
  HDEVINFO devices = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD at = 0; SetupDiEnumDeviceInfo(devices, at, &device); ++at) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    std::string port = registry_text(key, "PortName");
    RegCloseKey(key);
    if (com_number(port) == 0) continue;  // printer ports share the class
    char friendly[256] = "";
    SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                      reinterpret_cast<BYTE *>(friendly), sizeof friendly - 1,
                                      nullptr);
    ports[port] = friendly;
  }
  SetupDiDestroyDeviceInfoList(devices);
}

// Ports without a device manager entry (and Wine's, where there is none) are
// known from here alone.
void add_serialcomm(PortNames &ports) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD at = 0;; ++at) {
    char device[256], port[64];
    DWORD device_size = sizeof device, port_size = sizeof port - 1, type = 0;
    LONG result = RegEnumValueA(key, at, device, &device_size, nullptr, &type,
                                reinterpret_cast<BYTE *>(port), &port_size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    port[port_size] = '\0';
    if (ports.count(port) == 0) ports[port] = device;
  }
  RegCloseKey(key);
}

}  // namespace

std::vector<std::string> RS232_ListPorts() {
  PortNames ports;
  add_present_devices(ports);
  add_serialcomm(ports);
  std::vector<std::string> lines;
  for (const auto &[port, what] : ports) lines.push_back(what.empty() ? port : port + "  " + what);
  return lines;
}
