/*
 * Reads the cartridge's save into a dated file before a write and leaves the answer in SaveBackup,
 * whose trusted flag allows the write.
 */
#include "ravelquist/commands/save_backup.h"

#include <cstdio>

#include "host/host_clock.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/earlier_image.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/link/protocol.h"

JobEnd back_up_save(ReaderLine &line, const std::string &game_title, const HeaderCodes &header,
                    int passes, SaveBackup &backup) {
  backup = SaveBackup{};
  // Leaves made and trusted both false, so made is what tells a skipped cartridge from a bad read.
  if (announced_size(ImageKind::save_ram, header) == 0LL) return JobEnd::done;
  const std::string name = dated_name(image_file_name(game_title, ".sav"), local_now());
  std::printf("\nKeeping the cartridge's save in %s... ", name.c_str());
  const JobEnd end = write_to_file(line, name, protocol::READ_RAM, ImageKind::save_ram, header, {},
                                   &backup.outcome, passes);
  backup.made = true;
  // When the line ended early, trusted stays false whatever the outcome says, and no closing line
  // is added.
  if (end != JobEnd::done) return end;
  backup.trusted = backup.outcome.trusted;
  const std::string said =
      backup.trusted ? "The cartridge's save is kept in " + name + "."
                     : std::string("The cartridge's save could not be read in full, so nothing was "
                                   "written to it.");
  std::printf("\n%s", said.c_str());
  backup.outcome.findings.push_back(said);
  return end;
}
