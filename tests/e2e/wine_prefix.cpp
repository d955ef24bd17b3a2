/*
 * Builds a small Wine prefix that owns copies of the shared prefix's registry files but only links
 * to its drive_c, so ports set here stay here while writes to drive C reach the shared folder.
 * build() must come first, because set_port() edits the copied system.reg and links into
 * dosdevices. Programs are started with environment(), and the destructor uses the same settings
 * to reach this prefix's own wineserver.
 */
#include "wine_prefix.h"

#include "process.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

// The file itself holds two backslashes between the names, since Wine escapes them in its registry
// text.
const char kPortsKey[] = "[Software\\\\Wine\\\\Ports]";

// Without a value here Wine's mount manager replaces our comN link with one
// to a /dev/ttyS* it finds.
std::string with_port_value(const std::string &registry, const std::string &value_line) {
  size_t key = registry.find(kPortsKey);
  if (key == std::string::npos) {
    return registry + "\n" + kPortsKey + "\n" + value_line + "\n";
  }
  // The value goes directly below the section's header, or below its "#time=" line where there is
  // one, so it lands inside this section and not the next.
  size_t at = registry.find('\n', key) + 1;
  if (registry.compare(at, 6, "#time=") == 0) at = registry.find('\n', at) + 1;
  return registry.substr(0, at) + value_line + "\n" + registry.substr(at);
}

std::string escaped_for_registry(const std::string &path) {
  std::string text;
  for (char c : path) {
    if (c == '\\' || c == '"') text += '\\';
    text += c;
  }
  return text;
}

}  // namespace

testing::AssertionResult WinePrefix::build() {
  const fs::path shared = E2E_WINE_PREFIX;
  if (!fs::exists(shared / ".ravelquist-ready")) {
    return testing::AssertionFailure() << "the shared Wine prefix " << shared
                                       << " is not made; the wine.prefix test makes it";
  }
  fs::create_directories(folder_ / "dosdevices");
  fs::create_directories(host_folder() / "tmp");
  fs::create_directories(host_folder() / "home");
  // copy_file throws where the target exists, so a folder can be built only once.
  for (const char *file : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"}) {
    fs::copy_file(shared / file, folder_ / file);
  }
  fs::create_directory_symlink(shared / "drive_c", folder_ / "drive_c");
  // A relative target is resolved from dosdevices, so this leads to the prefix's own drive_c link.
  fs::create_directory_symlink("../drive_c", folder_ / "dosdevices" / "c:");
  fs::create_directory_symlink("/", folder_ / "dosdevices" / "z:");
  built_ = true;
  return testing::AssertionSuccess();
}

void WinePrefix::set_port(int number, const std::string &device) {
  const std::string name = "com" + std::to_string(number);
  // Throws if this number already has a link: each port can be set once per prefix.
  fs::create_symlink(device, folder_ / "dosdevices" / name);
  const fs::path registry = folder_ / "system.reg";
  write_file(registry, with_port_value(read_file(registry), "\"COM" + std::to_string(number) +
                                                               "\"=\"" +
                                                               escaped_for_registry(device) + "\""));
}

// Appended to the text, not joined as a path: "/t/wine" gives "/t/wine-host", beside the prefix.
fs::path WinePrefix::host_folder() const { return folder_.string() + "-host"; }

std::vector<std::string> WinePrefix::environment() const {
  const std::string home = (host_folder() / "home").string();
  return {"WINEPREFIX=" + folder_.string(),
          "WINEDEBUG=-all",
          // Without a UTF-8 locale (a fresh root's empty LANG) Wine refuses names outside ASCII;
          // LC_ALL too, or a caller's LC_ALL or LC_CTYPE of C would win over LANG.
          "LANG=C.UTF-8",
          "LC_ALL=C.UTF-8",
          "DISPLAY=",
          "WINEDLLOVERRIDES=winemenubuilder.exe=d",
          "TMPDIR=" + (host_folder() / "tmp").string(),
          "HOME=" + home,
          "XDG_CONFIG_HOME=" + home + "/.config",
          "XDG_DATA_HOME=" + home + "/.local/share",
          "XDG_CACHE_HOME=" + home + "/.cache"};
}

WinePrefix::~WinePrefix() {
  if (!built_) return;
  ChildSetup setup;
  setup.environment = environment();
  // -k ends the server that WINEPREFIX selects, and -w waits until it is gone.
  run_to_end({E2E_WINESERVER, "-k"}, setup);
  run_to_end({E2E_WINESERVER, "-w"}, setup);
}
