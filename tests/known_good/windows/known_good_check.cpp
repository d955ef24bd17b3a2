// Checks on the Windows build what the unit tests check natively and what
// depends on the libraries: libgcrypt's hashes, pugixml's entities and UTF-8,
// the clrmamepro reader, and the lines. Run in a scratch folder; prints each
// line that differs and exits 1 if any does.
#include <cstdio>
#include <string>
#include <vector>

#include "ravelquist/known_good/dump_hash.h"
#include "ravelquist/known_good/list_loader.h"
#include "ravelquist/known_good/read_back.h"
#include "ravelquist/known_good/verdict.h"

namespace {

int failures = 0;

void expect(const std::string &got, const std::string &wanted) {
  if (got == wanted) return;
  std::printf("got:    %s\nwanted: %s\n", got.c_str(), wanted.c_str());
  ++failures;
}

void write(const char *name, const std::string &text) {
  std::FILE *file = std::fopen(name, "wb");
  if (file == nullptr) {
    std::printf("cannot write %s\n", name);
    ++failures;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

}  // namespace

int main() {
  const std::string check = "123456789";
  const std::string sha1 = "f7c3bc1d808e04732adf679965ccc34ca7ae3441";
  DumpHash hash;
  hash.add(reinterpret_cast<const unsigned char *>(check.data()), check.size());
  const DumpDigest digest = hash.finish();

  write("a.dat", "clrmamepro ( name \"Nintendo - Game Boy Advance\" )\n"
                 "game ( name \"Advance\" rom ( size 9 crc cbf43926 sha1 " + sha1 + " ) )\n"
                 "clrmamepro ( name \"Nintendo - Game Boy\" )\n"
                 "game ( name \"Say \\\"Nine\\\"\" rom ( size 9 crc cbf43926 sha1 " +
                     std::string(40, '0') + " ) )\n");
  write("b.dat", "<?xml version=\"1.0\"?>\n<datafile><header><name>Nintendo - Game Boy Color"
                 "</name></header>\n<game name=\"Pok&#233;mon &amp; \xE2\x80\x93 Nine\"><rom "
                 "size=\"9\" crc=\"CBF43926\" sha1=\"" + sha1 + "\"/></game></datafile>\n");
  write("c.dat", "game ( name \"Broken");
  // Nested far past the limit: skipped, where the stack of a Windows
  // thread (1 MiB) once ran out.
  std::string deep = "game ( name \"Deep\"";
  std::string deep_xml = "<datafile><game name=\"Deep\">";
  for (int level = 0; level < 60000; ++level) {
    deep += " x (";
    deep_xml += "<x>";
  }
  for (int level = 0; level < 60000; ++level) {
    deep += " )";
    deep_xml += "</x>";
  }
  write("d.dat", deep + " )\n");
  write("e.dat", deep_xml + "</game></datafile>\n");
  const std::vector<KnownGoodList> lists = load_known_good_lists(find_list_files({}));
  expect(std::to_string(lists.size()), "2");

  expect(known_good_verdict(lists, digest).value_or(""),
         "Verified: Pok\xC3\xA9mon & \xE2\x80\x93 Nine (b.dat).");
  expect(known_good_verdict({lists[0]}, digest).value_or(""),
         "CRC32 matches Say \"Nine\" but SHA-1 does not: treat this as a bad read.");
  DumpDigest other = digest;
  other.size = 10;
  expect(known_good_verdict(lists, other).value_or(""),
         "Not in the known-good lists: CRC32 cbf43926, SHA-1 " + sha1 +
             ". A bad read, or a cartridge the lists do not know.");
  expect(read_back_verdict({1, 2, 3}, {1, 9}),
         "Read back differs from byte 1 on (2 of 3 bytes differ): the save did not take.");
  for (const char *name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"}) std::remove(name);
  return failures == 0 ? 0 : 1;
}
