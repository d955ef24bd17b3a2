"""Prints what a Windows exe carries in its resources, one fact a line:
  resource TYPE ID          for each resource (types and ids as numbers)
  fixed FILE PRODUCT        the version numbers, as a.b.c.d
  string KEY=VALUE          for each entry of the version strings
  manifest                  then the manifest (RT_MANIFEST, id 1) to the end
Needs Debian's python3-pefile (so /usr/bin/python3)."""
import sys

import pefile

RT_MANIFEST = 24

pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(
    directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])


def dotted(most, least):
    return "%d.%d.%d.%d" % (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


manifest = None
resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
for kind in resources.entries if resources else []:
    for name in kind.directory.entries:
        print("resource", kind.id, name.id)
        if kind.id == RT_MANIFEST and name.id == 1:
            leaf = name.directory.entries[0].data.struct
            manifest = pe.get_data(leaf.OffsetToData, leaf.Size)

for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
    print("fixed", dotted(fixed.FileVersionMS, fixed.FileVersionLS),
          dotted(fixed.ProductVersionMS, fixed.ProductVersionLS))
for info in getattr(pe, "FileInfo", [[]])[0]:
    for table in getattr(info, "StringTable", []):
        for key, value in table.entries.items():
            print("string %s=%s" % (key.decode(), value.decode()))

if manifest is not None:
    print("manifest")
    sys.stdout.flush()
    sys.stdout.buffer.write(manifest)
