// Times loading the known-good lists (Debian's No-Intro list and generated
// lists of 100 000 entries in both formats), each in a fresh process so that
// its peak memory is its own, and the cost of checking one dump.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/list_loader.h"
#include "ravelquist/known_good/verdict.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int GENERATED = 100000;
const char *const NOINTRO = "/usr/share/mgba/nointro.dat";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fills the digits from the right, four bits at a time, so a short value gets leading zeros and
// bits beyond the last digit are dropped: hex(0x1a3, 8) is 000001a3, hex(0x1a3, 2) is a3.
std::string hex(unsigned long long value, int digits) {
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789abcdef"[value & 15];
  return text;
}

// Entries shaped like No-Intro's, with made-up names and hashes.
struct Generated {
  std::string name, crc, md5, sha1;
  unsigned long long size;
};

// The sizes cycle from 32 KiB to 1 MiB with i % 6: i = 5 gives 32768 << 5 = 1048576.
Generated generated(int i) {
  // i + 1 keeps entry 0 from getting a mix of zero, and the odd multiplier gives each i a
  // different 64-bit value, from which all three hashes are cut.
  const unsigned long long mix = (i + 1) * 0x9e3779b97f4a7c15ull;
  return {"Generated Game " + std::to_string(i) + " (World) (Rev 1)", hex(mix >> 32, 8),
          hex(mix, 16) + hex(~mix, 16), hex(mix, 16) + hex(mix * 3, 16) + hex(mix >> 16, 8),
          32768ull << (i % 6)};
}

// The stream closes on return, so the whole list is written out before main has it measured.
void write_clrmamepro(const std::string &path) {
  std::ofstream out(path);
  out << "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n\tversion 20220829-183056\n)\n\n";
  for (int i = 0; i < GENERATED; ++i) {
    const Generated g = generated(i);
    out << "game (\n\tname \"" << g.name << "\"\n\tdescription \"" << g.name
        << "\"\n\trom ( name \"" << g.name << ".gb\" size " << g.size << " crc " << g.crc
        << " md5 " << g.md5 << " sha1 " << g.sha1 << " flags verified )\n)\n\n";
  }
}

// Holds the same entries as write_clrmamepro, so that the two formats are compared on equal
// content.
void write_logiqx(const std::string &path) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Nintendo - Game Boy</name>\n"
         "\t</header>\n";
  for (int i = 0; i < GENERATED; ++i) {
    const Generated g = generated(i);
    out << "\t<game name=\"" << g.name << "\">\n\t\t<description>" << g.name
        << "</description>\n\t\t<rom name=\"" << g.name << ".gb\" size=\"" << g.size
        << "\" crc=\"" << g.crc << "\" md5=\"" << g.md5 << "\" sha1=\"" << g.sha1
        << "\" status=\"verified\"/>\n\t</game>\n";
  }
  out << "</datafile>\n";
}

// In the child: load one list, then check dumps against it.
int load_and_check(const std::string &path) {
  const auto start = Clock::now();
  const std::vector<KnownGoodList> lists =
      load_known_good_lists({path}, [](const std::string &) {});
  const double load_ms = ms_since(start);

  std::vector<unsigned char> rom(1 << 20);
  // i * 31 alone would repeat every 256 bytes; i / 977 shifts the pattern by one after each 977.
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<unsigned char>(i * 31 + i / 977);
  constexpr int DUMPS = 20;
  const auto hash_start = Clock::now();
  DumpDigest digest;
  for (int d = 0; d < DUMPS; ++d) {
    DumpHash hash;
    // 257 pieces a dump: 256 of 4095 bytes, then the 256 bytes left over, where std::min keeps the
    // read inside the buffer.
    for (size_t at = 0; at < rom.size(); at += 4095)
      hash.add(rom.data() + at, std::min<size_t>(4095, rom.size() - at));
    digest = hash.finish();
  }
  const double hash_ms = ms_since(hash_start) / DUMPS;
  constexpr int LOOKUPS = 100000;
  const auto lookup_start = Clock::now();
  size_t lines = 0;
  for (int l = 0; l < LOOKUPS; ++l) {
    // Changes the CRC each time, so that the lookups do not all ask for the same dump.
    digest.crc32 += 1;
    // Summing the sizes makes use of each result, so the calls cannot be dropped as dead code; the
    // printout reduces the sum to 1 or 0, whether any lookup gave text.
    lines += known_good_verdict(lists, digest).value_or("").size();
  }
  const double lookup_us = ms_since(lookup_start) * 1000 / LOOKUPS;
  std::printf("  load %.1f ms; per dump: hashing 1 MiB %.2f ms, lookup %.2f us (%zu)\n", load_ms,
              hash_ms, lookup_us, lines > 0 ? size_t{1} : size_t{0});
  return 0;
}

// Runs this program on one list in a process of its own; its peak memory.
void measure(const char *self, const std::string &what, const std::string &path) {
  std::printf("%s (%.1f MiB file):\n", what.c_str(),
              std::filesystem::file_size(path) / 1048576.0);
  // The child writes to the same output and execl discards its copy of the buffer, so without this
  // the heading could come out after the child's figures.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    execl(self, self, "--load", path.c_str(), static_cast<char *>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and buffers inherited from the
    // parent, and 127 makes the parent report a failed run.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; getrusage for children would give the largest of all
  // those run so far.
  wait4(child, &status, 0, &usage);
  std::printf("  peak RSS %.1f MiB%s\n", usage.ru_maxrss / 1024.0,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (the run failed)");
}

}  // namespace

int main(int argc, char **argv) {
  // The program plays both parts: measure starts it again with --load, and that run only loads and
  // checks.
  if (argc == 3 && std::string(argv[1]) == "--load") return load_and_check(argv[2]);

  char folder[] = "/tmp/known-good-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string text_list = std::string(folder) + "/generated.dat";
  const std::string xml_list = std::string(folder) + "/generated.xml";
  write_clrmamepro(text_list);
  write_logiqx(xml_list);

  char self[4096];
  // readlink adds no terminator, so one byte is kept free for it.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  self[length] = '\0';
  if (std::filesystem::exists(NOINTRO)) measure(self, "Debian's No-Intro list", NOINTRO);
  measure(self, "100 000 entries, clrmamepro text", text_list);
  measure(self, "100 000 entries, Logiqx XML", xml_list);
  // Only now, since the children read the generated lists from this folder.
  std::filesystem::remove_all(folder);
}
