#include "host/folder_changes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>

#include "host/files.h"

FolderFiles files_of(const std::string &folder) {
  FolderFiles listed;
  DIR *entries = opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) return listed;
  while (const dirent *entry = readdir(entries)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (lstat(path_in(folder, name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      listed.files[name] = static_cast<unsigned long long>(info.st_ino);
    }
  }
  closedir(entries);
  return listed;
}

std::vector<FolderStep> changes_since(const FolderFiles &before, const std::string &folder,
                                      std::vector<std::string> &cycle) {
  const FolderFiles now = files_of(folder);
  std::map<unsigned long long, std::string> name_now;
  for (const auto &[name, file] : now.files) name_now[file] = name;
  std::set<unsigned long long> earlier;
  for (const auto &[name, file] : before.files) earlier.insert(file);

  std::vector<FolderStep> steps;
  std::vector<FolderStep> moves;
  std::set<std::string> gone;  // names whose earlier file is nowhere now
  for (const auto &[name, file] : before.files) {
    const auto found = name_now.find(file);
    if (found == name_now.end()) {
      gone.insert(name);
    } else if (found->second != name) {
      moves.push_back(FolderStep{FolderStep::moved, name, found->second, false});
    }
  }
  // A file the run made in the place of a gone one replaces it; any other
  // gone one is removed first, which frees its name for a move.
  for (const std::string &name : gone) {
    const auto at = now.files.find(name);
    if (at == now.files.end() || earlier.count(at->second) != 0) {
      steps.push_back(FolderStep{FolderStep::removed, name, "", false});
    }
  }
  // A move waits while its new name still holds an earlier file that
  // moves away itself.
  std::set<std::string> still_held;
  for (const FolderStep &move : moves) still_held.insert(move.name);
  while (!moves.empty()) {
    bool moved_one = false;
    for (auto move = moves.begin(); move != moves.end(); ++move) {
      if (still_held.count(move->to) != 0) continue;
      still_held.erase(move->name);
      steps.push_back(*move);
      moves.erase(move);
      moved_one = true;
      break;
    }
    if (moved_one) continue;
    for (const FolderStep &move : moves) cycle.push_back(move.name);
    break;
  }
  for (const auto &[name, file] : now.files) {
    if (earlier.count(file) != 0) continue;
    steps.push_back(FolderStep{FolderStep::made, name, "", gone.count(name) != 0});
  }
  return steps;
}
