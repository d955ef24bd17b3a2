#pragma once
// What a run did to the files of one folder, told by file rather than by
// name, so that another copy of that folder (the page's folder on the
// user's disk, of which the run saw a copy) can be brought to the same
// state: which earlier file went to which name, which one is gone, and
// which names hold a file the run made. Only regular files count. A file
// is known by its serial number, which the browser's memory file system
// never gives twice (a disk's may give a removed file's to a new one).
#include <map>
#include <string>
#include <vector>

// The regular files of a folder and which file each name held.
struct FolderFiles {
  std::map<std::string, unsigned long long> files;  // name -> the file's serial number
};

FolderFiles files_of(const std::string &folder);

struct FolderStep {
  enum Kind {
    moved,    // the earlier file at `name` now stands at `to`
    removed,  // the earlier file at `name` is gone
    made,     // `name` holds a file the run made
  } kind = made;
  std::string name;
  std::string to;          // moved: its new name
  bool replacing = false;  // made: in the place of the earlier file at that name, which is gone
};

// The steps that take `before` to what is in `folder` now, in an order
// that never needs a name still held: the removals, the moves (one to a
// name that an earlier file leaves after the one that leaves it), then the
// files made. Empty `cycle` unless moves go round in a ring, which then
// are left out and named there.
std::vector<FolderStep> changes_since(const FolderFiles &before, const std::string &folder,
                                      std::vector<std::string> &cycle);
