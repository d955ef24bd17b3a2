// The serial ports present on Linux and macOS, as names a user can choose.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "rs232.h"
#include "rs232_posix_devices.h"

namespace fs = std::filesystem;

namespace {

struct Device {
  std::string kind;  // "ttyUSB", "ttyACM", "cu."
  long number;       // sorts ttyUSB2 before ttyUSB10
  std::string name;  // the file name under the /dev root
};

bool parse_device(const std::string &name, const std::string &kind, Device &device) {
  if (name.compare(0, kind.size(), kind) != 0) return false;
  const std::string rest = name.substr(kind.size());
  const bool numbered = !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos;
  if (kind != "cu." && !numbered) return false;
  device = {kind, numbered ? std::strtol(rest.c_str(), nullptr, 10) : 0, name};
  return true;
}

// The entries of a folder; none when it cannot be read.
std::vector<fs::path> entries_of(const fs::path &folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    entries.push_back(at->path());
  }
  return entries;
}

std::vector<Device> devices_of(const fs::path &root, const std::vector<std::string> &kinds) {
  std::vector<Device> devices;
  for (const fs::path &entry : entries_of(root)) {
    Device device;
    for (const std::string &kind : kinds) {
      if (parse_device(entry.filename().string(), kind, device)) devices.push_back(device);
    }
  }
  std::sort(devices.begin(), devices.end(), [](const Device &a, const Device &b) {
    if (a.kind != b.kind) return a.kind > b.kind;  // ttyUSB, then ttyACM
    if (a.number != b.number) return a.number < b.number;
    return a.name < b.name;
  });
  return devices;
}

#ifndef __APPLE__
// The COMn that opens the device when its variable is not set. Empty when none
// does, or when that COMn's variable sends it elsewhere.
std::string default_com(const Device &device) {
  for (int index = 0; index < RS232_PORT_COUNT; ++index) {
    if (fs::path(comports[index]).filename() != device.name) continue;
    char variable[32];
    if (rs232_com_variable(index + 1, variable) != nullptr) return "";
    return "  COM" + std::to_string(index + 1);
  }
  return "";
}

std::vector<std::string> linux_ports(const fs::path &root) {
  std::vector<std::string> lines;
  std::vector<std::string> named;  // devices already shown under their by-id name
  std::vector<std::pair<std::string, std::string>> by_id;
  std::error_code error;
  for (const fs::path &link : entries_of(root / "serial" / "by-id")) {
    fs::path target = fs::read_symlink(link, error);
    if (!error) by_id.emplace_back(link.filename().string(), target.filename().string());
  }
  std::sort(by_id.begin(), by_id.end());
  for (const auto &[id, target] : by_id) {
    Device device;
    bool usb = parse_device(target, "ttyUSB", device) || parse_device(target, "ttyACM", device);
    if (!usb || !fs::exists(root / target, error)) continue;
    lines.push_back((root / target).string() + default_com(device) + "  " + id);
    named.push_back(target);
  }
  for (const Device &device : devices_of(root, {"ttyUSB", "ttyACM"})) {
    if (std::find(named.begin(), named.end(), device.name) != named.end()) continue;
    lines.push_back((root / device.name).string() + default_com(device));
  }
  return lines;
}
#endif

}  // namespace

std::vector<std::string> RS232_ListPortsUnder(const std::string &dev_root) {
#ifdef __APPLE__
  std::vector<std::string> lines;
  for (const Device &device : devices_of(dev_root, {"cu."})) {
    lines.push_back((fs::path(dev_root) / device.name).string());
  }
#else
  std::vector<std::string> lines = linux_ports(dev_root);
#endif
  for (int com = 1; com <= RS232_PORT_COUNT; ++com) {
    char variable[32];
    if (const char *path = rs232_com_variable(com, variable)) {
      lines.push_back(std::string(path) + "  COM" + std::to_string(com) + " (" + variable + ")");
    }
  }
  return lines;
}

std::vector<std::string> RS232_ListPorts() { return RS232_ListPortsUnder("/dev"); }
