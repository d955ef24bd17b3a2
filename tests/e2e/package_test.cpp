// The packages as a user gets them: what the zip, the tarball, the .deb and
// the site's zip hold, and the exe from the zip starting under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "process.h"
#include "scratch.h"
#include "wine_prefix.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

// README's pages in docs/ (not the manual page, which goes to man1), each
// under `prefix`.
std::vector<std::string> doc_pages(const std::string &prefix) {
  std::vector<std::string> pages;
  // The iteration does not go into subfolders and its order is unspecified, so both callers
  // compare the result without regard to order. A page added to docs/ is expected in the tarball
  // and the .deb at once, without a change here.
  for (const auto &entry : fs::directory_iterator(PACKAGE_SOURCE_DIR "/docs")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".md" || extension == ".png") {
      pages.push_back(prefix + entry.path().filename().string());
    }
  }
  return pages;
}

// The files in an archive, folders left out.
std::vector<std::string> archive_files(const std::string &archive) {
  // CMake's tar works out the archive format by itself, so the same call lists the zips and the
  // tarball and no unzip program is needed.
  Captured listing = capture({E2E_CMAKE, "-E", "tar", "tf", archive});
  // A fatal ASSERT needs a function that returns void, so a failed listing is recorded here and
  // the caller goes on with whatever lines came back.
  EXPECT_EQ(listing.status, 0) << listing.output;
  std::vector<std::string> files;
  for (const std::string &line : output_lines(listing.output)) {
    if (line.back() != '/') files.push_back(line);
  }
  return files;
}

// Asked for a single field, dpkg-deb prints the value without the field's name, and prints nothing
// when the field is absent. An absent field therefore comes back as "", and a field of several
// lines, such as Description, as its first line.
std::string deb_field(const std::string &field) {
  Captured run = capture({E2E_DPKG_DEB, "--field", PACKAGE_DEB, field});
  EXPECT_EQ(run.status, 0) << run.output;
  return output_lines(run.output).empty() ? "" : output_lines(run.output).front();
}

// CMake's tar extracts into the working folder of the child process, so `folder` has to exist
// already, and a relative `zip` would be looked up from there. Returning `folder` lets callers
// unpack and name the place in one expression.
fs::path unzipped(const std::string &zip, const fs::path &folder) {
  ChildSetup here;
  here.directory = folder.string();
  Captured unzip = capture({E2E_CMAKE, "-E", "tar", "xf", zip}, here);
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  return folder;
}

fs::path unzipped_windows_package(const fs::path &folder) { return unzipped(PACKAGE_ZIP, folder); }

// The Debian packages whose notices packaging/notices gives for `package`
// (windows, site): those whose header says it is In it.
std::vector<std::string> noticed_packages(const std::string &package) {
  std::vector<std::string> packages;
  for (const fs::directory_entry &entry :
       fs::directory_iterator(PACKAGE_SOURCE_DIR "/packaging/notices")) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream notice(entry.path());
    std::string debian_package;
    bool in_package = false;
    // The header ends at the first empty line. Stopping there keeps a licence text further down
    // from being read as a header when one of its lines starts with "Package: " or "In: ". A file
    // that can not be opened gives no lines and so fails the check for a package name below.
    for (std::string line; std::getline(notice, line) && !line.empty();) {
      if (line.rfind("Package: ", 0) == 0) debian_package = line.substr(9);
      if (line.rfind("In: ", 0) == 0) {
        std::istringstream words(line.substr(4));
        // Whole words are compared, so "In: windows site" puts a notice in both packages, while a
        // longer word that merely contains "site" does not count.
        for (std::string word; words >> word;) in_package = in_package || word == package;
      }
    }
    EXPECT_FALSE(debian_package.empty()) << entry.path() << " names no Package";
    if (in_package) packages.push_back(debian_package);
  }
  // Without this check an empty list would let the version test pass, as its loop would have
  // nothing to look at.
  EXPECT_FALSE(packages.empty()) << "no notice is In " << package;
  return packages;
}

// Each noticed package's installed version, as the notices give it.
void expect_version_of_each_noticed_package(const std::string &notices,
                                            const std::string &package) {
  // The versions are those installed on the machine that runs the test, so the package under test
  // has to come from a build that used the same ones.
  for (const std::string &debian_package : noticed_packages(package)) {
    // The format has no newline at its end, so the output is the bare version and can go straight
    // into the search text below.
    Captured version = capture({E2E_DPKG_QUERY, "-W", "-f=${Version}", debian_package});
    ASSERT_EQ(version.status, 0) << debian_package;
    // The space in front and the parenthesis behind pin both ends: the name can not match the tail
    // of a longer one, and an installed 1.2 is not satisfied by a notice that gives 1.2-3.
    EXPECT_NE(notices.find(" " + debian_package + " " + version.output + ")"), std::string::npos)
        << "no version of " << debian_package << " in the notices";
  }
}

TEST(WindowsPackage, HoldsTheExeAQuickStartAndAnExampleConfig) {
  // The match is exact in both directions, so a file added to the zip fails here until it is
  // listed.
  EXPECT_THAT(archive_files(PACKAGE_ZIP),
              UnorderedElementsAre("ravelquist.exe", "README.txt", "config.ini", "LICENSE.txt",
                                   "THIRD-PARTY-NOTICES.txt"));
  const fs::path folder = unzipped_windows_package(fresh_scratch_folder("package"));

  const std::string readme = read_file(folder / "README.txt");
  EXPECT_THAT(readme, HasSubstr("ravelquist --list"));
  EXPECT_THAT(readme, HasSubstr("--port COM7"));
  EXPECT_THAT(readme, HasSubstr("Device Manager"));
  // Visits the line feeds in turn and needs a carriage return right before them. The test at > 0
  // comes first because at - 1 would wrap round if the text began with a line feed.
  for (size_t at = readme.find('\n'); at != std::string::npos; at = readme.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && readme[at - 1] == '\r') << "a bare LF at byte " << at;
  }

  // Only the first two bytes are read: an index, then no second digit.
  const std::string config = read_file(folder / "config.ini");
  ASSERT_GE(config.size(), 2u);
  // The cast matters for bytes above 0x7F: where char is signed they are negative, and
  // std::isdigit is undefined for such values.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(config[0])));
  // The program adds one to the index, so "0" followed by a line end is COM1. A digit in the
  // second byte would change the port: "01" is still COM1, but "06" is COM7.
  EXPECT_EQ(config.substr(1, 2), "\r\n");
  for (const std::string &line : output_lines(config.substr(3))) {
    // For an empty line, line[0] is the string's terminating null, which is no digit, so blank
    // lines pass.
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(line[0]))) << line;
  }
}

TEST(WindowsPackage, ExeStartsUnderWineAndReportsThePortItCannotOpen) {
  const fs::path folder = unzipped_windows_package(fresh_scratch_folder("package"));
  // A folder stands where the port's device would be. Wine refuses to open it, so the run reaches
  // the failure path with no reader attached.
  const fs::path not_a_port = folder / "not-a-port";
  fs::create_directory(not_a_port);
  WinePrefix prefix(folder / "wine");
  ASSERT_TRUE(prefix.build());
  prefix.set_port(1, not_a_port.string());  // what the example config.ini names

  ChildSetup setup;
  // The program looks for config.ini in its working folder, so it has to start where the zip was
  // unpacked to pick up the packaged one.
  setup.directory = folder.string();
  setup.environment = prefix.environment();
  Captured run = capture({E2E_WINE, (folder / "ravelquist.exe").string()}, setup);
  EXPECT_THAT(run.output, HasSubstr("Ravelquist v" PACKAGE_VERSION " by Thornbeckwork\r\n"));
  // The example config.ini is read without a word about it.
  EXPECT_THAT(run.output, HasSubstr("#\r\n\r\nOpening COM PORT 1..."));
  EXPECT_EQ(run.status, 1) << run.output;  // a failed open, not a crash
}

TEST(LinuxPackages, TarballHoldsTheProgramTheReadmeAndTheUdevRule) {
  const std::string top = "ravelquist-" PACKAGE_VERSION "-Linux/";
  // This is the tree the .deb installs, without the usr/ level and under one top folder. A newly
  // installed file needs a line here and one in the .deb's test below.
  std::vector<std::string> expected = {top + "bin/ravelquist",
                                       top + "share/doc/ravelquist/README.md",
                                       top + "share/doc/ravelquist/copyright",
                                       top + "share/doc/ravelquist/changelog.Debian.gz",
                                       top + "share/man/man1/ravelquist.1.gz",
                                       top + "share/bash-completion/completions/ravelquist",
                                       top + "share/lintian/overrides/ravelquist",
                                       top + "lib/udev/rules.d/70-ravelquist.rules"};
  for (const std::string &page : doc_pages(top + "share/doc/ravelquist/docs/")) {
    expected.push_back(page);
  }
  EXPECT_THAT(archive_files(PACKAGE_TARBALL), testing::UnorderedElementsAreArray(expected));
}

TEST(LinuxPackages, DebInstallsTheProgramTheReadmeAndTheUdevRule) {
  Captured listing = capture({E2E_DPKG_DEB, "--contents", PACKAGE_DEB});
  ASSERT_EQ(listing.status, 0) << listing.output;
  std::vector<std::string> files;
  for (const std::string &line : output_lines(listing.output)) {
    if (line.back() == '/') continue;
    EXPECT_THAT(line, HasSubstr(" root/root ")) << line;
    // The listing has the form of tar's long one: mode, owner, size, date, time, path. The first
    // ten characters are the mode and the text after the last space is the path, so the program
    // gives "-rwxr-xr-x ./usr/bin/ravelquist". A path with a space in it would be cut short.
    files.push_back(line.substr(0, 10) + " " + line.substr(line.rfind(' ') + 1));
  }
  std::vector<std::string> expected = {
      "-rwxr-xr-x ./usr/bin/ravelquist",
      "-rw-r--r-- ./usr/share/doc/ravelquist/README.md",
      "-rw-r--r-- ./usr/share/doc/ravelquist/copyright",
      "-rw-r--r-- ./usr/share/doc/ravelquist/changelog.Debian.gz",
      "-rw-r--r-- ./usr/share/man/man1/ravelquist.1.gz",
      "-rw-r--r-- ./usr/share/bash-completion/completions/ravelquist",
      "-rw-r--r-- ./usr/share/lintian/overrides/ravelquist",
      "-rw-r--r-- ./usr/lib/udev/rules.d/70-ravelquist.rules"};
  for (const std::string &page : doc_pages("-rw-r--r-- ./usr/share/doc/ravelquist/docs/")) {
    expected.push_back(page);
  }
  EXPECT_THAT(files, testing::UnorderedElementsAreArray(expected));

  EXPECT_EQ(deb_field("Package"), "ravelquist");
  EXPECT_EQ(deb_field("Version"), PACKAGE_VERSION "-1");
  EXPECT_THAT(deb_field("Maintainer"), testing::MatchesRegex(".+ <.+@.+>"));
  EXPECT_THAT(deb_field("Depends"), HasSubstr("libc6"));
  EXPECT_THAT(deb_field("Description"), HasSubstr("Game Boy"));
  EXPECT_EQ(deb_field("Section"), "electronics");
  EXPECT_EQ(deb_field("Priority"), "optional");
  EXPECT_EQ(deb_field("Homepage"), "");  // none rather than an invented one
}

TEST(WindowsPackage, CarriesTheLicenceAndEachLinkedLibrarysNoticeWithItsVersion) {
  const fs::path folder = unzipped_windows_package(fresh_scratch_folder("package"));
  // Turning the source's line feeds into CRLF before comparing means that packaging may change the
  // line ends and nothing else.
  EXPECT_EQ(read_file(folder / "LICENSE.txt"),
            std::regex_replace(read_file(PACKAGE_SOURCE_DIR "/LICENSE"), std::regex("\n"),
                               "\r\n"));

  const std::string notices = read_file(folder / "THIRD-PARTY-NOTICES.txt");
  expect_version_of_each_noticed_package(notices, "windows");
  // Some of these texts run across a line end, so they check the CRLF there and also fix where the
  // line breaks: rewrapping that paragraph of the notices fails the test.
  for (const char *text : {"libgcrypt ", "libgpg-error ", "pugixml ", "winpthreads",
                           "libstdc++ and libgcc ", "Copyright (c) 2006-2022 Arseny Kapoulkine",
                           "GNU LESSER GENERAL PUBLIC LICENSE\r\n", "Version 2.1, February 1999",
                           "GCC RUNTIME LIBRARY EXCEPTION", "To relink\r\nthe exe"}) {
    EXPECT_NE(notices.find(text), std::string::npos) << "no \"" << text << "\" in the notices";
  }
  EXPECT_EQ(notices.find("Nettle"), std::string::npos) << "the page's library in the exe's notices";
  for (size_t at = notices.find('\n'); at != std::string::npos; at = notices.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && notices[at - 1] == '\r') << "a bare LF at byte " << at;
  }
}

fs::path unzipped_site_package() {
  // The site's zip comes from a build preset of its own, so it can be absent when the other
  // packages are there. The message then gives the command that makes it.
  EXPECT_TRUE(fs::exists(PACKAGE_SITE_ZIP))
      << PACKAGE_SITE_ZIP << " is missing: cmake --build --preset web --target site_zip";
  return unzipped(PACKAGE_SITE_ZIP, fresh_scratch_folder("package"));
}

// A static host serves the folder as it is: what index.html loads, the
// WebAssembly the core and the simulated reader load, all at the zip's top.
TEST(SitePackage, HoldsEveryFileThePageLoadsAtItsTop) {
  const fs::path folder = unzipped_site_package();
  const std::string index = read_file(folder / "index.html");
  ASSERT_THAT(index, HasSubstr("<html"));
  std::vector<std::string> loaded = {"ravelquist.wasm", "simulated_reader.wasm"};
  // Leaving the colon out of the value skips links with a scheme, such as https: ones.
  // src="ravelquist.js" yields ravelquist.js. Whatever else matches is taken as a file name, so a
  // link to a place within the page would be looked for in the zip too.
  const std::regex reference("(?:src|href)=\"([^\":]+)\"");
  // The iterator keeps pointers to both the text and the regex, so these have to be named
  // variables that outlive the loop. A default-constructed iterator marks the end.
  for (std::sregex_iterator at(index.begin(), index.end(), reference), end; at != end; ++at) {
    loaded.push_back((*at)[1]);
  }
  // Shows that the pattern found the page's script. If it matched nothing, the loop below would
  // check just the two WebAssembly files named by hand.
  EXPECT_THAT(loaded, testing::Contains("ravelquist.js"));
  for (const std::string &file : loaded) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file << ", which the page loads";
  }
  for (const char *wasm : {"ravelquist.wasm", "simulated_reader.wasm"}) {
    // The length is given because the text starts with a null byte: without it the string would be
    // built as empty.
    EXPECT_EQ(read_file(folder / wasm).substr(0, 4), std::string("\0asm", 4)) << wasm;
  }
  for (const std::string &file : archive_files(PACKAGE_SITE_ZIP)) {
    EXPECT_EQ(file.find('/'), std::string::npos) << file << " is not at the top";
  }
}

TEST(SitePackage, CarriesTheLicenceAndEachCompiledLibrarysNoticeWithItsVersion) {
  const fs::path folder = unzipped_site_package();
  EXPECT_EQ(read_file(folder / "LICENSE.txt"), read_file(PACKAGE_SOURCE_DIR "/LICENSE"));
  const std::string notices = read_file(folder / "THIRD-PARTY-NOTICES.txt");
  expect_version_of_each_noticed_package(notices, "site");
  // The licence titles are matched together with the version line under them, indentation
  // included, so version 2.1 of the LGPL would not do. Version 3 of the LGPL is written as
  // additions to the GPL, hence both texts.
  for (const char *text : {"pugixml ", "nlohmann/json", "libpng ", "zlib ", "GNU Nettle ",
                           "The emscripten runtime ", "Rich Felker", "Niels Lohmann",
                           "GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 3",
                           "GNU GENERAL PUBLIC LICENSE\n                       Version 3",
                           "To relink\nthe page"}) {
    EXPECT_NE(notices.find(text), std::string::npos) << "no \"" << text << "\" in the notices";
  }
  for (const char *text : {"libgcrypt", "mingw-w64", "\r"}) {
    EXPECT_EQ(notices.find(text), std::string::npos) << "\"" << text << "\" in the notices";
  }
}

TEST(LinuxPackages, DebCarriesAMachineReadableCopyrightAndTheManualPage) {
  const fs::path folder = fresh_scratch_folder("package");
  // Extracting unpacks the file tree alone: nothing is installed, no maintainer script runs and no
  // root rights are needed.
  Captured unpack = capture({E2E_DPKG_DEB, "--extract", PACKAGE_DEB, folder.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.output;
  const std::string copyright = read_file(folder / "usr/share/doc/ravelquist/copyright");
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // test for a prefix.
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_THAT(copyright, HasSubstr("\nFiles: *\nCopyright: 2026 the Ravelquist developers\n"
                                   "License: Expat\n"));
  EXPECT_THAT(copyright, HasSubstr("\nLicense: Expat\n Permission is hereby granted"));
  // gzip -9n: no name and no time in the header.
  const std::string manual = read_file(folder / "usr/share/man/man1/ravelquist.1.gz");
  // Ten bytes is the fixed part of a gzip header, which makes the indexing below valid.
  ASSERT_GE(manual.size(), 10u);
  EXPECT_EQ(manual.substr(0, 3), std::string("\x1f\x8b\x08", 3));
  // Byte 3 holds the header's flags, and bit 0x08 says that a file name follows. Bytes 4 to 7 hold
  // the time, where zero means none.
  EXPECT_EQ(manual[3] & 0x08, 0) << "a file name in the gzip header";
  EXPECT_EQ(manual.substr(4, 4), std::string(4, '\0')) << "a time in the gzip header";
}

TEST(LinuxPackages, LintianFindsNothingToWarnAbout) {
  // lintian leaves folders of its own in TMPDIR: they go with the scratch folder.
  ChildSetup setup;
  setup.environment = {"TMPDIR=" + fresh_scratch_folder("package").string()};
  // With this option lintian ends with a failure status on warnings as well as errors. The loop
  // below then puts the lines concerned in the test's output one by one.
  Captured run = capture({E2E_LINTIAN, "--fail-on", "error,warning", PACKAGE_DEB}, setup);
  EXPECT_EQ(run.status, 0) << run.output;
  for (const std::string &line : output_lines(run.output)) {
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  }
}

TEST(LinuxPackages, UdevRuleOpensTheReaderChipsToTheUserAndKeepsModemManagerAway) {
  const fs::path folder = fresh_scratch_folder("package");
  Captured unpack = capture({E2E_DPKG_DEB, "--extract", PACKAGE_DEB, folder.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.output;
  std::vector<std::string> rules;
  for (const std::string &line :
       output_lines(read_file(folder / "usr/lib/udev/rules.d/70-ravelquist.rules"))) {
    // Rules are recognised by how their line starts, which leaves comments out. A rule that begins
    // with another key would not be compared at all.
    if (line.find("ATTRS{idVendor}") == 0) rules.push_back(line);
  }
  // The uaccess tag has systemd give the user at the seat access to the device, and takes effect
  // only if set before 73-seat-late.rules runs: the 70 in the file's name matters.
  const std::string grant = ", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
  // The last rule names no product and so covers all devices of its vendor. The others are limited
  // to one product.
  EXPECT_THAT(rules, UnorderedElementsAre(
                         "ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\"" + grant,
                         "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\"" + grant,
                         "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6015\"" + grant,
                         "ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\"" + grant,
                         "ATTRS{idVendor}==\"2341\"" + grant));
}

// The exe from the zip as tests/e2e/pe_resources.py reads it.
struct ExeResources {
  std::vector<std::string> resources;  // "TYPE ID"
  std::string fixed_versions;          // "FILE PRODUCT", each as a.b.c.d
  std::map<std::string, std::string> strings;
  std::string manifest;
};

ExeResources resources_of_packaged_exe() {
  const fs::path folder = unzipped_windows_package(fresh_scratch_folder("package"));
  Captured run = capture({E2E_PE_PYTHON, E2E_PE_RESOURCES, (folder / "ravelquist.exe").string()});
  EXPECT_EQ(run.status, 0) << run.output;
  ExeResources exe;
  const std::string manifest_mark = "manifest\n";
  // The script's output is lines of "kind rest", then a line "manifest" with the XML after it. The
  // XML has lines of its own, so it is cut off before the rest is split. Without a manifest the
  // position is npos: exe.manifest stays empty and the substr below takes the whole output.
  const size_t manifest_at = run.output.find("\n" + manifest_mark);
  if (manifest_at != std::string::npos)
    exe.manifest = run.output.substr(manifest_at + 1 + manifest_mark.size());
  for (const std::string &line : output_lines(run.output.substr(0, manifest_at))) {
    const size_t space = line.find(' ');
    const std::string kind = line.substr(0, space), rest = line.substr(space + 1);
    if (kind == "resource") exe.resources.push_back(rest);
    if (kind == "fixed") exe.fixed_versions = rest;
    // Splits at the first equals sign, so "string ProductName=Ravelquist" is stored as ProductName
    // with the value Ravelquist, and a value may itself hold an equals sign.
    if (kind == "string")
      exe.strings[rest.substr(0, rest.find('='))] = rest.substr(rest.find('=') + 1);
  }
  return exe;
}

// The version as Windows' four numbers: 1.4 is 1.4.0.0.
std::string four_part_version() {
  // Counts dots rather than numbers: 1.4 has one, so ".0" is added twice, and a version that
  // already has three is returned as it is.
  std::string version = PACKAGE_VERSION;
  while (std::count(version.begin(), version.end(), '.') < 3) version += ".0";
  return version;
}

TEST(WindowsExe, CarriesItsVersionDescriptionAndLicence) {
  // Not const, because operator[] on the map below inserts a missing key. An absent string then
  // reads as "" and fails its match.
  ExeResources exe = resources_of_packaged_exe();
  EXPECT_THAT(exe.resources, testing::Contains("16 1"));  // RT_VERSION
  EXPECT_EQ(exe.fixed_versions, four_part_version() + " " + four_part_version());
  EXPECT_THAT(exe.strings, testing::IsSupersetOf({
                               testing::Pair("ProductName", "Ravelquist"),
                               testing::Pair("ProductVersion", PACKAGE_VERSION),
                               testing::Pair("FileVersion", PACKAGE_VERSION),
                               testing::Pair("OriginalFilename", "ravelquist.exe"),
                           }));
  EXPECT_THAT(exe.strings["FileDescription"], HasSubstr("Game Boy"));
  EXPECT_THAT(exe.strings["LegalCopyright"],
              testing::AllOf(HasSubstr("the Ravelquist developers"), HasSubstr("MIT")));
}

// The namespace a manifest element is in: Windows ignores a setting that is
// spelt right in the wrong one.
std::string namespace_of(pugi::xml_node node) {
  // pugixml does not resolve namespaces, so this climbs to the nearest element with an xmlns
  // attribute, which is the one in force for names without a prefix. A null node, from a lookup
  // that found nothing, gives "" and so fails the comparison.
  for (; node; node = node.parent()) {
    if (pugi::xml_attribute xmlns = node.attribute("xmlns")) return xmlns.value();
  }
  return "";
}

TEST(WindowsExe, CarriesAManifestForUtf8LongPathsAndTheUsersOwnRights) {
  ExeResources exe = resources_of_packaged_exe();
  EXPECT_THAT(exe.resources, testing::Contains("24 1"));  // RT_MANIFEST, the one a process reads
  pugi::xml_document manifest;
  // An empty manifest is refused here as well, since pugixml reports an error for a document
  // without a root element.
  ASSERT_TRUE(manifest.load_string(exe.manifest.c_str())) << exe.manifest;
  const pugi::xml_node assembly = manifest.child("assembly");
  EXPECT_EQ(namespace_of(assembly), "urn:schemas-microsoft-com:asm.v1");
  // value() returns a C string, so the STREQ form is needed to compare the text rather than the
  // addresses.
  EXPECT_STREQ(assembly.attribute("manifestVersion").value(), "1.0");
  EXPECT_STREQ(assembly.child("assemblyIdentity").attribute("version").value(),
               four_part_version().c_str());

  struct Setting {
    const char *element, *value, *in_namespace;
  };
  for (const Setting &setting : {
           Setting{"activeCodePage", "UTF-8",
                   "http://schemas.microsoft.com/SMI/2019/WindowsSettings"},
           Setting{"longPathAware", "true",
                   "http://schemas.microsoft.com/SMI/2016/WindowsSettings"},
       }) {
    // A missing child gives a null node, on which further lookups are allowed and yield null
    // again. A gap anywhere in the chain ends as an empty text in the check below, not as a crash.
    const pugi::xml_node node =
        assembly.child("application").child("windowsSettings").child(setting.element);
    EXPECT_STREQ(node.text().get(), setting.value) << setting.element;
    EXPECT_EQ(namespace_of(node), setting.in_namespace) << setting.element;
  }
  EXPECT_EQ(namespace_of(assembly.child("application")), "urn:schemas-microsoft-com:asm.v3");

  const pugi::xml_node level = assembly.child("trustInfo")
                                    .child("security")
                                    .child("requestedPrivileges")
                                    .child("requestedExecutionLevel");
  // With asInvoker the program runs with the rights of whoever starts it, and Windows asks for no
  // elevation.
  EXPECT_STREQ(level.attribute("level").value(), "asInvoker");
  EXPECT_EQ(namespace_of(level), "urn:schemas-microsoft-com:asm.v3");

  std::vector<std::string> systems;
  // pugixml's XPath compares element names as they are written, so this path needs no prefixes
  // although the elements are in namespaces. The namespace is therefore checked separately for the
  // nodes found.
  for (const pugi::xpath_node &os :
       manifest.select_nodes("/assembly/compatibility/application/supportedOS")) {
    systems.push_back(os.node().attribute("Id").value());
    EXPECT_EQ(namespace_of(os.node()), "urn:schemas-microsoft-com:compatibility.v1");
  }
  EXPECT_THAT(systems, UnorderedElementsAre("{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                                            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                                            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                                            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                                            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"   // 10, 11
                                            ));
}

}  // namespace
