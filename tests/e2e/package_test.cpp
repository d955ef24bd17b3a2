// The packages as a user gets them: what the zip, the tarball and the .deb
// hold, and the exe from the zip starting under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"
#include "wine_prefix.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

struct Captured {
  std::optional<int> status;
  std::string output;
};

Captured capture(const std::vector<std::string> &command, const ChildSetup &setup = {}) {
  Captured run;
  Child child(command, setup);
  child.close_input();
  while (child.read_output(run.output, kPatience)) {
  }
  run.status = child.wait_exit(kPatience);
  return run;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The files in an archive, folders left out.
std::vector<std::string> archive_files(const std::string &archive) {
  Captured listing = capture({E2E_CMAKE, "-E", "tar", "tf", archive});
  EXPECT_EQ(listing.status, 0) << listing.output;
  std::vector<std::string> files;
  for (const std::string &line : lines_of(listing.output)) {
    if (line.back() != '/') files.push_back(line);
  }
  return files;
}

std::string deb_field(const std::string &field) {
  Captured run = capture({E2E_DPKG_DEB, "--field", PACKAGE_DEB, field});
  EXPECT_EQ(run.status, 0) << run.output;
  return lines_of(run.output).empty() ? "" : lines_of(run.output).front();
}

fs::path unzipped_windows_package(const fs::path &folder) {
  ChildSetup here;
  here.directory = folder.string();
  Captured unzip = capture({E2E_CMAKE, "-E", "tar", "xf", PACKAGE_ZIP}, here);
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  return folder;
}

TEST(WindowsPackage, HoldsTheExeAQuickStartAndAnExampleConfig) {
  EXPECT_THAT(archive_files(PACKAGE_ZIP),
              UnorderedElementsAre("ravelquist.exe", "README.txt", "config.ini"));
  const fs::path folder = unzipped_windows_package(fresh_scratch_folder("package"));

  const std::string readme = read_file(folder / "README.txt");
  EXPECT_THAT(readme, HasSubstr("ravelquist --list"));
  EXPECT_THAT(readme, HasSubstr("--port COM7"));
  EXPECT_THAT(readme, HasSubstr("Device Manager"));
  for (size_t at = readme.find('\n'); at != std::string::npos; at = readme.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && readme[at - 1] == '\r') << "a bare LF at byte " << at;
  }

  // Only the first two bytes are read: an index, then no second digit.
  const std::string config = read_file(folder / "config.ini");
  ASSERT_GE(config.size(), 2u);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(config[0])));
  EXPECT_EQ(config.substr(1, 2), "\r\n");
  for (const std::string &line : lines_of(config.substr(3))) {
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
  }
}

TEST(WindowsPackage, ExeStartsUnderWineAndReportsThePortItCannotOpen) {
  const fs::path folder = unzipped_windows_package(fresh_scratch_folder("package"));
  const fs::path not_a_port = folder / "not-a-port";
  fs::create_directory(not_a_port);
  WinePrefix prefix(folder / "wine");
  ASSERT_TRUE(prefix.build());
  prefix.set_port(3, not_a_port.string());  // what the example config.ini names

  ChildSetup setup;
  setup.directory = folder.string();
  setup.environment = prefix.environment();
  Captured run = capture({E2E_WINE, (folder / "ravelquist.exe").string()}, setup);
  EXPECT_THAT(run.output, HasSubstr("Ravelquist v" PACKAGE_VERSION " by Thornbeckwork\r\n"));
  // The example config.ini is read without a word about it.
  EXPECT_THAT(run.output, HasSubstr("#\r\n\r\nOpening COM PORT 3..."));
  EXPECT_EQ(run.status, 1) << run.output;  // a failed open, not a crash
}

TEST(LinuxPackages, TarballHoldsTheProgramTheReadmeAndTheUdevRule) {
  const std::string top = "ravelquist-" PACKAGE_VERSION "-Linux/";
  EXPECT_THAT(archive_files(PACKAGE_TARBALL),
              UnorderedElementsAre(top + "bin/ravelquist", top + "share/doc/ravelquist/README.md",
                                   top + "lib/udev/rules.d/70-ravelquist.rules"));
}

TEST(LinuxPackages, DebInstallsTheProgramTheReadmeAndTheUdevRule) {
  Captured listing = capture({E2E_DPKG_DEB, "--contents", PACKAGE_DEB});
  ASSERT_EQ(listing.status, 0) << listing.output;
  std::vector<std::string> files;
  for (const std::string &line : lines_of(listing.output)) {
    if (line.back() == '/') continue;
    EXPECT_THAT(line, HasSubstr(" root/root ")) << line;
    files.push_back(line.substr(0, 10) + " " + line.substr(line.rfind(' ') + 1));
  }
  EXPECT_THAT(files, UnorderedElementsAre("-rwxr-xr-x ./usr/bin/ravelquist",
                                          "-rw-r--r-- ./usr/share/doc/ravelquist/README.md",
                                          "-rw-r--r-- ./usr/lib/udev/rules.d/70-ravelquist.rules"));

  EXPECT_EQ(deb_field("Package"), "ravelquist");
  EXPECT_EQ(deb_field("Version"), PACKAGE_VERSION "-1");
  EXPECT_THAT(deb_field("Maintainer"), testing::MatchesRegex(".+ <.+@.+>"));
  EXPECT_THAT(deb_field("Depends"), HasSubstr("libc6"));
  EXPECT_THAT(deb_field("Description"), HasSubstr("Game Boy"));
  EXPECT_FALSE(deb_field("Section").empty());
}

TEST(LinuxPackages, UdevRuleOpensTheReaderChipsToTheUserAndKeepsModemManagerAway) {
  const fs::path folder = fresh_scratch_folder("package");
  Captured unpack = capture({E2E_DPKG_DEB, "--extract", PACKAGE_DEB, folder.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.output;
  std::vector<std::string> rules;
  for (const std::string &line :
       lines_of(read_file(folder / "usr/lib/udev/rules.d/70-ravelquist.rules"))) {
    if (line.find("ATTRS{idVendor}") == 0) rules.push_back(line);
  }
  const std::string grant = ", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
  EXPECT_THAT(rules, UnorderedElementsAre(
                         "ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\"" + grant,
                         "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\"" + grant,
                         "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6015\"" + grant,
                         "ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\"" + grant,
                         "ATTRS{idVendor}==\"2341\"" + grant));
}

}  // namespace
