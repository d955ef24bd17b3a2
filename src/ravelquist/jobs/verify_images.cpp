/*
 * Turns the given paths into a list of files, reads each one whole into memory, hashes it and
 * matches the digest against the known-good lists. The later steps work on the records this
 * leaves, where an empty `digest` marks a file that could not be checked. Renaming takes the
 * images in order and shares one map of moves, because giving one image its list name can push
 * another image, save or report aside before its turn. Counting a set's games uses the digests
 * alone, so it does not matter whether the files were renamed first.
 */
#include "ravelquist/jobs/verify_images.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "host/files.h"
#include "ravelquist/images/earlier_image.h"
#include "ravelquist/images/image_name.h"
#include "ravelquist/text/shown_text.h"

namespace {

// The largest ROM a Game Boy cartridge holds: a larger file is no image.
constexpr std::uint64_t LARGEST_IMAGE = 8ull * 1024 * 1024;

// Compares without regard to case, so "GAME.GB" counts. The cast to unsigned char is needed
// because tolower is undefined for negative values, which a plain char can hold in a non-ASCII
// name.
bool has_image_extension(const std::string &name) {
  std::string extension = name.substr(without_extension(name).size());
  for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".gb" || extension == ".gbc";
}

// Cuts the file name off the end and keeps the separator: "roms/a.gb" gives "roms/". A bare name
// gives an empty string, which stands for the working folder here as in `images_to_check`.
std::string folder_of(const std::string &path) {
  return path.substr(0, path.size() - file_name_of(path).size());
}

std::string counted(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Where each file that renaming moved is now, so that an image checked at
// one name is found at the next.
using Moves = std::map<std::string, std::string>;

// A file with no entry in `moves` has not been moved, so its own name is the answer.
std::string now_at(const Moves &moves, const std::string &file) {
  const auto moved = moves.find(file);
  return moved == moves.end() ? file : moved->second;
}

// Moves `from` to `to`, never over other bytes: a file with other bytes at
// `to` is kept under its dated name first. Gives whether `from` now stands
// at `to`; `lines` get what was done or left.
bool move_beside(const std::string &from, const std::string &to, Moves &moves,
                 std::vector<std::string> &lines) {
  if (stands_at(to)) {
    // Identical bytes end the move before anything is set aside, so a second copy of an image
    // makes no dated file.
    if (same_contents(to, from)) {
      lines.push_back(shown(to) + " already holds the same bytes as " + shown(from) +
                      ": both are left as they are.");
      return false;
    }
    std::string error;
    // Three results are possible: a new name for the earlier file, an error, or neither. With
    // neither, control goes on to the rename below, which cannot replace what stands there and
    // reports it as taken.
    if (const std::optional<std::string> kept = keep_earlier_image(to, from, error)) {
      moves[to] = *kept;
      lines.push_back("Kept the earlier " + shown(to) + " as " + shown(*kept) + ".");
      const std::string save = without_extension(to) + ".sav";
      const std::string kept_save = without_extension(*kept) + ".sav";
      // An earlier image set aside takes its save along, so that the two still share a stem and
      // the name is free for the incoming save. The extension test matters because this function
      // also moves saves and reports, which have no save of their own. If this rename fails, no
      // move is recorded and the save is still looked up at its old name.
      if (has_image_extension(to) && is_plain_file(save) &&
          rename_file(save, kept_save, Replacing::never).ok()) {
        moves[save] = kept_save;
      }
    } else if (!error.empty()) {
      lines.push_back("Left " + shown(from) + " as it is: the earlier " + shown(to) +
                      " could not be kept: " + error + ".");
      return false;
    }
  }
  // Refusing to replace also covers a file that appears at `to` after the check above.
  const FileResult moved = rename_file(from, to, Replacing::never);
  if (moved.outcome == FileResult::taken) {
    lines.push_back("Left " + shown(from) + " as it is: " + shown(to) +
                    " stands there and is not a file to move aside.");
    return false;
  }
  if (!moved.ok()) {
    lines.push_back("Could not rename " + shown(from) + " to " + shown(to) + ": " + moved.reason +
                    ".");
    return false;
  }
  // Recorded only once the rename has succeeded, since later lookups take the map as the place
  // where the file now is.
  moves[from] = to;
  lines.push_back("Renamed " + shown(from) + " to " + shown(to) + ".");
  return true;
}

// The list's name for the image's file; the game's, with the image's own
// extension, for a list that names no ROM.
std::string list_name_for(const CheckedImage &image) {
  // With no ROM name, a game "Some Game" matched by "dump.gbc" passes "Some Game.gbc" on to
  // `listed_file_name`.
  if (!image.match.rom.empty()) return listed_file_name(image.match.rom);
  const std::string extension = image.file.substr(without_extension(image.file).size());
  return listed_file_name(image.match.game + extension);
}

// A listed SHA-1 decides alone, even when size and CRC32 agree. Without one, both size and CRC32
// must match.
bool holds(const KnownGoodEntry &entry, const DumpDigest &digest) {
  if (entry.sha1) return *entry.sha1 == digest.sha1;
  return entry.size == digest.size && entry.crc32 == digest.crc32;
}

}  // namespace

ImagesToCheck images_to_check(const std::vector<std::string> &given) {
  ImagesToCheck found;
  // The empty path means the working folder, so the loop below must not test it with `stands_at`
  // or report it as missing.
  const std::vector<std::string> here = {""};
  for (const std::string &path : given.empty() ? here : given) {
    if (!path.empty() && !stands_at(path)) {
      found.missing.push_back(path);
    } else if (path.empty() || is_folder(path)) {
      std::vector<std::string> names = regular_files_in(path);
      // Sorted within each folder only: the order of `given` itself is kept.
      std::sort(names.begin(), names.end());
      for (const std::string &name : names) {
        if (has_image_extension(name)) found.files.push_back(path_in(path, name));
      }
    } else {
      // A file named outright is taken whatever its extension; the filter is for folders.
      found.files.push_back(path);
    }
  }
  return found;
}

ImageStanding CheckedImage::standing() const {
  // A file without a digest gets the same standing as an unlisted image. A caller that must tell
  // them apart tests `digest` first, as `summary_line` does.
  if (!digest) return ImageStanding::not_listed;
  switch (match.verdict) {
    case KnownGoodVerdict::verified: return ImageStanding::verified;
    case KnownGoodVerdict::bad_dump:
    case KnownGoodVerdict::sha1_mismatch: return ImageStanding::differs;
    case KnownGoodVerdict::not_listed: break;
  }
  return ImageStanding::not_listed;
}

CheckedImage check_image(const std::string &file, const std::vector<KnownGoodList> &lists) {
  CheckedImage image;
  image.file = file;
  // The limit is given to the read itself, so a file over 8 MiB comes back as `too_large` and gets
  // its own wording.
  const FileRead read = read_regular_file(file, LARGEST_IMAGE);
  if (!read.ok()) {
    image.not_an_image = read.outcome == FileResult::too_large
                             ? "it is larger than any cartridge's ROM"
                             : read.reason;
    return image;
  }
  // The header check needs the first `HEAD_SIZE` bytes, so a shorter file, an empty one included,
  // stops here.
  if (read.bytes.size() < ImageTally::HEAD_SIZE) {
    image.not_an_image = "it is too small to hold a cartridge header (" +
                         counted(read.bytes.size(), "byte", "bytes") + ")";
    return image;
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(read.bytes.data());
  ImageTally tally;
  // The whole file goes in as one block. Its size fits an int because the read allowed at most
  // 8388608 bytes.
  tally_block(tally, bytes, static_cast<int>(read.bytes.size()));
  image.header = check_header_bytes(tally);
  try {
    DumpHash hash;
    hash.add(bytes, read.bytes.size());
    // Set only when hashing has finished, and after `header`. A record with a digest therefore has
    // a header too, which `checked_line` relies on. If hashing throws, the digest stays empty and
    // the reason is kept instead.
    image.digest = hash.finish();
  } catch (const std::runtime_error &error) {
    image.not_an_image = std::string("it could not be hashed (") + error.what() + ")";
    return image;
  }
  if (const std::optional<KnownGoodMatch> match = known_good_match(lists, *image.digest)) {
    image.match = *match;
  }
  return image;
}

std::string checked_line(const CheckedImage &image) {
  std::string line = shown(image.file) + ": ";
  if (!image.digest) return line + "not an image: " + image.not_an_image + ".";
  line += known_good_line(image.match, *image.digest);
  std::vector<std::string> wrong;
  // Dereferenced without a test: the return above has dealt with records that lack a digest, and
  // `check_image` fills the header before the digest.
  const HeaderBytesCheck &header = *image.header;
  if (!header.header_checksum_holds()) wrong.push_back("the header checksum fails");
  if (!header.global_checksum_holds()) wrong.push_back("the global checksum fails");
  if (header.logo == LogoCheck::invalid) wrong.push_back("the logo is not the cartridges' one");
  // Two faults read " Its own header: the header checksum fails, the global checksum fails" and
  // then get the closing full stop. With no faults the line stays as `known_good_line` ended it.
  for (std::size_t at = 0; at < wrong.size(); ++at) {
    line += (at == 0 ? " Its own header: " : ", ") + wrong[at];
  }
  return wrong.empty() ? line : line + ".";
}

std::string summary_line(const std::vector<CheckedImage> &images) {
  std::size_t verified = 0, differs = 0, not_listed = 0, not_images = 0;
  for (const CheckedImage &image : images) {
    // Tested before `standing()`, which would count such a file as not listed.
    if (!image.digest) {
      ++not_images;
      continue;
    }
    switch (image.standing()) {
      case ImageStanding::verified: ++verified; break;
      case ImageStanding::differs: ++differs; break;
      case ImageStanding::not_listed: ++not_listed; break;
    }
  }
  // The total includes files that are no images, and the verified count is shown even at 0. Four
  // files, one of each kind, give "4 images: 1 verified, 1 bad or differing, 1 not in the lists, 1
  // not an image."
  std::string line = counted(images.size(), "image", "images") + ": " +
                     std::to_string(verified) + " verified";
  if (differs > 0) line += ", " + std::to_string(differs) + " bad or differing";
  if (not_listed > 0) line += ", " + std::to_string(not_listed) + " not in the lists";
  if (not_images > 0) line += ", " + counted(not_images, "not an image", "not images");
  return line + ".";
}

void rename_to_list_names(std::vector<CheckedImage> &images) {
  Moves moves;
  for (CheckedImage &image : images) {
    if (image.standing() != ImageStanding::verified) continue;
    // Say a.gb should be b.gb and b.gb should be a.gb. The first turn keeps b.gb under a dated
    // name and renames a.gb to b.gb; the second finds its image at the dated name through `moves`
    // and renames that to a.gb.
    const std::string from = now_at(moves, image.file);
    const std::string name = list_name_for(image);
    if (name.empty() || name == file_name_of(from)) continue;
    // A link is the user's way to a file kept elsewhere: it keeps its name.
    if (!is_plain_file(from)) {
      image.rename_lines.push_back("Left " + shown(from) + " as it is: it is no plain file.");
      continue;
    }
    const std::string to = path_in(folder_of(from), name);
    // An image that stays where it is keeps its save and report beside it.
    if (!move_beside(from, to, moves, image.rename_lines)) continue;
    image.renamed_to = to;
    // Its save and its report go with it.
    const std::string save = now_at(moves, without_extension(image.file) + ".sav");
    // Looked up by the image's original name, because that is the key under which a save set aside
    // was recorded. A save that cannot follow leaves its line in `rename_lines`, while the image
    // keeps its new name.
    if (is_plain_file(save)) {
      move_beside(save, without_extension(to) + ".sav", moves, image.rename_lines);
    }
    // Setting an image aside does not move its report, so the report is still at its first name
    // unless another image's report pushed it away.
    const std::string report = now_at(moves, image.file + ".txt");
    if (is_plain_file(report)) move_beside(report, to + ".txt", moves, image.rename_lines);
  }
}

SetHoldings set_holdings(const std::vector<KnownGoodList> &lists, const std::string &set_name,
                         const std::vector<CheckedImage> &images) {
  SetHoldings holdings;
  // Sets count a game once however many ROMs or lists name it, and keep the sorted order that
  // `set_difference` requires.
  std::set<std::string> games, held;
  for (const KnownGoodList &list : lists) {
    if (list.set_name != set_name) continue;
    holdings.set_found = true;
    for (const KnownGoodEntry &entry : list.entries) {
      games.insert(entry.game);
      // A bad dump does not make a game held, though the game still counts towards the total. One
      // good entry in hand is enough to hold its game.
      const bool in_hand = !entry.bad_dump && std::any_of(images.begin(), images.end(),
                                                         [&](const CheckedImage &image) {
                                                           return image.digest &&
                                                                  holds(entry, *image.digest);
                                                         });
      if (in_hand) held.insert(entry.game);
    }
  }
  // Games A, B and C with only B held give A and C as missing, 1 held and 3 games.
  std::set_difference(games.begin(), games.end(), held.begin(), held.end(),
                      std::back_inserter(holdings.missing));
  holdings.held = held.size();
  holdings.games = games.size();
  return holdings;
}
