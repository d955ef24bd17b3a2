/*
 * Reads the save in the cartridge into a dated file and says whether a write over it may follow.
 * The read goes through write_to_file, without known-good lists, and its trust becomes the
 * backup's.
 */
#include "ravelquist/jobs/save_backup.h"

#include "host/host_clock.h"
#include "ravelquist/images/dump.h"
#include "ravelquist/images/earlier_image.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/link/protocol.h"

SaveBackup back_up_save(ReaderLine &line, JobEvents &events, const std::string &game_title,
                        const HeaderCodes &header, int passes) {
  SaveBackup backup;
  const std::string file_name = image_file_name(game_title, ".sav");
  // Read once and used twice, so the name announced and the name write_to_file makes carry the
  // same second.
  const LocalTime now = local_now();
  events.say(LineKind::opening,
             "Keeping the cartridge's save in " + dated_name(file_name, now) + "... ");
  backup.outcome = write_to_file(line, events, file_name, protocol::READ_RAM,
                                 ImageKind::save_ram, header, {}, passes, now);
  backup.end = backup.outcome.end;
  // Leaves trusted at false, so a read that was stopped never lets the write go ahead.
  if (backup.end != JobEnd::done) return backup;
  backup.trusted = backup.outcome.trusted;
  // Another run may have taken the name in this second: the save is where the dump put it.
  std::string said = "The cartridge's save is kept in " + backup.outcome.file + ".";
  if (!backup.trusted) {
    said = backup.outcome.file_failed
               ? "The cartridge's save could not be kept, so nothing was written to it."
               : "The cartridge's save could not be read in full, so nothing was written to it.";
  }
  events.say(LineKind::finding, said);
  // Kept in the outcome as well as told, for callers that look at the result and not at the
  // events.
  backup.outcome.findings.push_back(said);
  return backup;
}
