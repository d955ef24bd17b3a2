/*
 * Runs one ROM or save dump and turns what came of it into an exit status, an optional report and
 * a closing line. dump_image has write_to_file do the reading, then hands the one outcome kept in
 * the job to report_image and dump_status. An ending other than done takes its exit status from
 * the ending itself, so dump_status judges finished dumps alone. written_line needs nothing but a
 * DumpOutcome.
 */
#include "ravelquist/jobs/dump_image.h"

#include "ravelquist/images/dump.h"
#include "ravelquist/jobs/exit_statuses.h"
#include "ravelquist/jobs/image_report.h"
#include "ravelquist/link/protocol.h"
#include "ravelquist/photos/camera_note.h"
#include "ravelquist/text/shown_text.h"

namespace {

// The order of the tests decides: an untrusted image gives 3 even when a list calls it bad too,
// and a trusted one with such a verdict gives 4.
int dump_status(ImageKind kind, const DumpOutcome &outcome) {
  // A cartridge without save RAM has no save to back up: nothing is wrong.
  const bool no_save_ram = kind == ImageKind::save_ram && outcome.expected_bytes == 0LL;
  // Both must hold: bytes that came although none were expected still go through the trust test.
  if (no_save_ram && outcome.bytes == 0) return 0;
  if (!outcome.trusted) return STATUS_UNTRUSTED;
  if (outcome.known_good && (outcome.known_good->verdict == KnownGoodVerdict::bad_dump ||
                             outcome.known_good->verdict == KnownGoodVerdict::sha1_mismatch)) {
    return STATUS_FAILED_CHECK;
  }
  return 0;
}

}  // namespace

DumpJob dump_image(ReaderLine &line, JobEvents &events, const CartridgeHeader &cartridge,
                   const std::string &game_title, const DumpRequest &request,
                   const Checks &checks) {
  const HeaderCodes &header = cartridge.codes;
  DumpJob job;
  if (request.needs_header) {
    if (const std::optional<std::string> refused = missing_header_line(header)) {
      events.say(LineKind::refusal, *refused);
      job.exit_status = exit_status(JobEnd::reader_gone);
      return job;
    }
  }
  const bool rom = request.kind == ImageKind::rom;
  events.say(LineKind::opening,
             (rom ? "Dumping ROM to " : "Dumping RAM to ") + request.file_name + "... ");
  // emplace returns the outcome stored in the job, so the steps below and the caller read the same
  // one.
  const DumpOutcome &outcome = job.dump.emplace(write_to_file(
      line, events, request.file_name, rom ? protocol::READ_ROM : protocol::READ_RAM, request.kind,
      header, checks.known_good, rom ? checks.rom_passes : checks.save_passes));
  job.end = end_job(outcome.end);
  // Comes before the ending is looked at, so a dump that stopped early but kept an image can still
  // have its report.
  if (checks.report_images) {
    job.report = report_image(request.kind, outcome, cartridge, line, events);
  }
  if (job.end != JobEnd::done) {
    job.exit_status = exit_status(job.end);
    return job;
  }
  // The note tells of this dump only when the file holds it.
  if (!rom && outcome.file == request.file_name) {
    const auto photos = camera_save_note(game_title, header, request.file_name);
    if (photos) events.say(LineKind::finding, *photos);
  }
  job.exit_status = dump_status(request.kind, outcome);
  return job;
}

std::optional<std::string> written_line(const DumpOutcome &outcome) {
  if (!outcome.trusted || outcome.place != ImagePlace::own_name) return std::nullopt;
  std::string why;
  if (outcome.known_good && outcome.known_good->verdict == KnownGoodVerdict::verified) {
    why = "verified against " + shown(outcome.known_good->list);
  } else if (outcome.known_good && outcome.known_good->verdict == KnownGoodVerdict::not_listed) {
    why = "trusted by its header, but not in the known-good lists";
  } else if (outcome.known_good) {
    return std::nullopt;  // the lists call it a bad dump: its own line said so
  } else {
    why = "trusted by its header";
    // With two agreeing passes and no list the reason reads "trusted by its header and 2 reads
    // that agree"; a single pass has nothing to agree with.
    if (outcome.passes.passes > 1) {
      why += " and " + std::to_string(outcome.passes.passes) + " reads that agree";
    }
  }
  return "Wrote " + outcome.file + ": " + std::to_string(outcome.bytes) + " bytes, " + why + ".";
}
