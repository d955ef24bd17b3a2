// The serial ports present on Windows: the Ports class of the device manager,
// merged with the system's own table of serial ports.
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <cstdlib>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rs232.h"
#include "rs232_hardware_id.h"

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

struct PortFound {
  std::string what;  // what the system calls it
  std::optional<RS232_UsbIds> usb;
};
using PortsFound = std::map<std::string, PortFound, ByComNumber>;  // by port name

// Windows names devices in UTF-16; the program prints UTF-8, which any
// name can be written in, whatever the system's code page.
std::string utf8_from(const wchar_t *text) {
  const int length = static_cast<int>(std::wcslen(text));
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

std::string registry_text(HKEY key, const wchar_t *value) {
  wchar_t text[256];
  DWORD type = 0, size = sizeof text - sizeof text[0];
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  text[size / sizeof text[0]] = L'\0';
  return utf8_from(text);
}

// The USB ids among the device's hardware ids, a list of texts each ended
// by a NUL, with an empty one last.
std::optional<RS232_UsbIds> usb_ids_of(HDEVINFO devices, SP_DEVINFO_DATA &device) {
  wchar_t ids[1024] = L"";
  const DWORD room = sizeof ids - 2 * sizeof ids[0];  // the list's end stays there
  if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_HARDWAREID, nullptr,
                                         reinterpret_cast<BYTE *>(ids), room, nullptr)) {
    return std::nullopt;
  }
  for (const wchar_t *id = ids; *id != L'\0'; id += std::wcslen(id) + 1) {
    if (std::optional<RS232_UsbIds> usb = rs232_usb_ids_of_hardware_id(utf8_from(id))) return usb;
  }
  return std::nullopt;
}

void add_present_devices(PortsFound &ports) {
  HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD at = 0; SetupDiEnumDeviceInfo(devices, at, &device); ++at) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    std::string port = registry_text(key, L"PortName");
    RegCloseKey(key);
    if (com_number(port) == 0) continue;  // printer ports share the class
    wchar_t friendly[256] = L"";
    SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                      reinterpret_cast<BYTE *>(friendly),
                                      sizeof friendly - sizeof friendly[0], nullptr);
    ports[port] = {utf8_from(friendly), usb_ids_of(devices, device)};
  }
  SetupDiDestroyDeviceInfoList(devices);
}

// Ports without a device manager entry (and Wine's, where there is none) are
// known from here alone.
void add_serialcomm(PortsFound &ports) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD at = 0;; ++at) {
    wchar_t device[256], port[64];
    DWORD device_length = sizeof device / sizeof device[0];  // in characters, the data in bytes
    DWORD port_size = sizeof port - sizeof port[0], type = 0;
    LONG result = RegEnumValueW(key, at, device, &device_length, nullptr, &type,
                                reinterpret_cast<BYTE *>(port), &port_size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    port[port_size / sizeof port[0]] = L'\0';
    const std::string name = utf8_from(port);
    if (ports.count(name) == 0) ports[name] = {utf8_from(device), std::nullopt};
  }
  RegCloseKey(key);
}

}  // namespace

std::vector<RS232_PortDetails> RS232_ListPortDetails() {
  PortsFound found;
  add_present_devices(found);
  add_serialcomm(found);
  std::vector<RS232_PortDetails> ports;
  for (const auto &[port, seen] : found) {
    ports.push_back({seen.what.empty() ? port : port + "  " + seen.what, port, seen.usb});
  }
  return ports;
}
