// The serial ports present on Linux and macOS, as names a user can choose.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// A hex id as sysfs writes it ("1a86\n").
std::optional<unsigned> hex_id_in(const fs::path &file) {
  std::ifstream stream(file);
  unsigned id = 0;
  if (!(stream >> std::hex >> id) || id > 0xFFFF) return std::nullopt;
  return id;
}

// The USB ids of the tty `name`. Its sysfs device is the USB interface for
// ttyACM and a port below the interface for ttyUSB; the ids are on the USB
// device above, so a few steps up reach them or there are none.
std::optional<RS232_UsbIds> usb_ids_of(const fs::path &sys_root, const std::string &name) {
  std::error_code error;
  fs::path at = fs::canonical(sys_root / "class" / "tty" / name / "device", error);
  if (error) return std::nullopt;
  constexpr int MOST_STEPS_UP = 3;
  for (int step = 0; step <= MOST_STEPS_UP && at.has_relative_path(); ++step) {
    const std::optional<unsigned> vendor = hex_id_in(at / "idVendor");
    const std::optional<unsigned> product = hex_id_in(at / "idProduct");
    if (vendor && product) return RS232_UsbIds{*vendor, *product};
    at = at.parent_path();
  }
  return std::nullopt;
}

std::vector<RS232_PortDetails> linux_ports(const fs::path &root, const fs::path &sys_root) {
  std::vector<RS232_PortDetails> ports;
  std::vector<std::string> named;  // devices already shown under their by-id name
  std::vector<std::pair<std::string, std::string>> by_id;
  std::error_code error;
  for (const fs::path &link : entries_of(root / "serial" / "by-id")) {
    fs::path target = fs::read_symlink(link, error);
    if (!error) by_id.emplace_back(link.filename().string(), target.filename().string());
  }
  std::sort(by_id.begin(), by_id.end());
  const auto add = [&](const Device &device, const std::string &what) {
    const std::string path = (root / device.name).string();
    ports.push_back({path + default_com(device) + what, path, usb_ids_of(sys_root, device.name)});
  };
  for (const auto &[id, target] : by_id) {
    Device device;
    bool usb = parse_device(target, "ttyUSB", device) || parse_device(target, "ttyACM", device);
    if (!usb || !fs::exists(root / target, error)) continue;
    add(device, "  " + id);
    named.push_back(target);
  }
  for (const Device &device : devices_of(root, {"ttyUSB", "ttyACM"})) {
    if (std::find(named.begin(), named.end(), device.name) != named.end()) continue;
    add(device, "");
  }
  return ports;
}
#endif

}  // namespace

std::vector<RS232_PortDetails> RS232_ListPortDetailsUnder(const std::string &dev_root,
                                                           const std::string &sys_root) {
#ifdef __APPLE__
  (void)sys_root;  // the IORegistry holds the ids there, and it is not read
  std::vector<RS232_PortDetails> ports;
  for (const Device &device : devices_of(dev_root, {"cu."})) {
    const std::string path = (fs::path(dev_root) / device.name).string();
    ports.push_back({path, path, std::nullopt});
  }
#else
  std::vector<RS232_PortDetails> ports = linux_ports(dev_root, sys_root);
#endif
  // The user's own names for ports: the device they name is listed by
  // itself when it is one of the above, so these carry no ids.
  for (int com = 1; com <= RS232_PORT_COUNT; ++com) {
    char variable[32];
    if (const char *path = rs232_com_variable(com, variable)) {
      ports.push_back({std::string(path) + "  COM" + std::to_string(com) + " (" + variable + ")",
                       path, std::nullopt});
    }
  }
  return ports;
}

std::vector<RS232_PortDetails> RS232_ListPortDetails() {
  return RS232_ListPortDetailsUnder("/dev", "/sys");
}
