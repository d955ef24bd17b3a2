#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/files.h"
#include "host/files_shared.h"
#include "host/wide_names.h"

// Paths come as UTF-8. One that is not valid UTF-8 is taken in the ANSI
// code page, as the runtime hands out names and arguments without a UTF-8
// manifest.
bool to_wide(const std::string &path, std::wstring &wide) {
  wide.clear();
  if (path.empty()) return true;
  const int size = static_cast<int>(path.size());
  for (UINT code_page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    const DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int count = MultiByteToWideChar(code_page, flags, path.data(), size, nullptr, 0);
    if (count == 0) continue;
    wide.resize(static_cast<size_t>(count));
    if (MultiByteToWideChar(code_page, flags, path.data(), size, &wide[0], count) == count)
      return true;
  }
  return false;
}

std::string to_utf8(const std::wstring &wide) {
  if (wide.empty()) return "";
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &text[0], size, nullptr, nullptr);
  return text;
}

namespace {

constexpr const char *kNameNotText = "its name cannot be read as text";
// Under Wine, where a Unix link cannot be removed without what it leads to.
constexpr const char *kUnremovableLinkReason =
    "it is a link, which cannot be removed here without what it leads to";

// The system's words for `error`, as UTF-8 and without the closing period.
std::string system_reason(DWORD error) {
  wchar_t *text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::string reason = length > 0 ? to_utf8(std::wstring(text, length)) : "";
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && std::strchr(" .\r\n", reason.back()) != nullptr) reason.pop_back();
  if (reason.empty()) reason = "system error " + std::to_string(error);
  return reason;
}

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Closes the handle at the end of the scope.
struct OpenHandle {
  explicit OpenHandle(HANDLE handle) : handle(handle) {}
  ~OpenHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  OpenHandle(const OpenHandle &) = delete;
  OpenHandle &operator=(const OpenHandle &) = delete;
  HANDLE handle;
};

// Why the open file is not read, or "" for a file on a disk.
std::string type_reason(HANDLE file, BY_HANDLE_FILE_INFORMATION &info) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: return kDeviceReason;
    case FILE_TYPE_PIPE: return "it is a pipe";
    default: return kNotAFileReason;
  }
  if (!GetFileInformationByHandle(file, &info)) return system_reason(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kFolderReason;
  return "";
}

// The folder part of `name` ("." for a bare name) and the rest.
void split_name(const std::wstring &name, std::wstring &folder, std::wstring &leaf) {
  const size_t slash = name.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? L"." : name.substr(0, slash + 1);
  leaf = slash == std::wstring::npos ? name : name.substr(slash + 1);
}

std::wstring final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
  }
  path.resize(length < path.size() ? length : 0);
  return path;
}

// Whether `opened` is the very thing at `name`, not one the system reached
// through a link on the way: Wine follows a Unix link whatever it is asked,
// and removing through it would remove the file it leads to.
bool is_at_name(HANDLE opened, const std::wstring &name) {
  std::wstring folder_name, leaf;
  split_name(name, folder_name, leaf);
  OpenHandle folder(CreateFileW(folder_name.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (folder.handle == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = final_path(folder.handle);
  const std::wstring found = final_path(opened);
  if (expected.empty() || found.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += leaf;
  return CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), found.c_str(),
                              static_cast<int>(found.size()), TRUE) == CSTR_EQUAL;
}

enum class Standing { gone, held, leftover_removed, refused };

// What stands at `name` once a new file could not be made there: a file
// that some program writes (or that cannot be looked into) stays; anything
// else but a folder is removed, a link without what it leads to. Refused,
// `claim` says why.
Standing clear_leftover(const std::wstring &name, FileResult &claim) {
  // A run still writing its file refuses others the right to write it: the
  // open then fails with a sharing violation. The link itself, not what it
  // leads to, where the system can tell them apart (a symbolic link or a
  // junction on Windows).
  OpenHandle standing(CreateFileW(name.c_str(), DELETE | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr));
  if (standing.handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (is_missing(error)) return Standing::gone;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      claim.outcome = FileResult::not_a_file;
      claim.reason = kFolderReason;
      return Standing::refused;
    }
    return Standing::held;
  }
  if (!is_at_name(standing.handle, name)) {
    claim.reason = kUnremovableLinkReason;
    return Standing::refused;
  }
  FILE_ATTRIBUTE_TAG_INFO kind{};
  if (!GetFileInformationByHandleEx(standing.handle, FileAttributeTagInfo, &kind, sizeof kind)) {
    claim.reason = system_reason(GetLastError());
    return Standing::refused;
  }
  const bool link = (kind.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((kind.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
    claim.outcome = FileResult::not_a_file;
    claim.reason = kFolderReason;
    return Standing::refused;
  }
  FILE_DISPOSITION_INFO removal{TRUE};
  if (!SetFileInformationByHandle(standing.handle, FileDispositionInfo, &removal, sizeof removal)) {
    claim.reason = system_reason(GetLastError());
    return Standing::refused;
  }
  return Standing::leftover_removed;  // gone once the handle closes
}

// The C stream for a handle just made at `name`; nullptr, with the file
// removed again, when the runtime refuses.
std::FILE *stream_for(HANDLE handle, const std::wstring &name, std::string &reason) {
  errno = 0;
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    reason = reason_for_errno(errno);
    CloseHandle(handle);
    DeleteFileW(name.c_str());
    return nullptr;
  }
  errno = 0;
  std::FILE *file = _fdopen(fd, "wb");
  if (file == nullptr) {
    reason = reason_for_errno(errno);
    _close(fd);
    DeleteFileW(name.c_str());
  }
  return file;
}

}  // namespace

FileRead read_regular_file(const std::string &path, std::uint64_t limit, PastLimit past_limit) {
  std::wstring name;
  if (!to_wide(path, name)) return read_refusal(FileResult::failed, kNameNotText);
  // Backup semantics let a folder open too, so that it is named as one
  // rather than refused as "access denied".
  OpenHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!is_missing(error)) return read_refusal(FileResult::failed, system_reason(error));
    const DWORD standing = GetFileAttributesW(name.c_str());
    if (standing != INVALID_FILE_ATTRIBUTES && (standing & FILE_ATTRIBUTE_REPARSE_POINT))
      return read_refusal(FileResult::not_a_file, kDanglingLinkReason);
    // The C runtime's words, as on the other systems: messages that name a
    // missing file read the same everywhere.
    return read_refusal(FileResult::missing, reason_for_errno(ENOENT));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const std::string reason = type_reason(file.handle, info);
  if (!reason.empty()) return read_refusal(FileResult::not_a_file, reason);

  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return read_opened_file(size, limit, past_limit,
                          [&file](char *buffer, size_t count, std::string &reason) {
                            DWORD got = 0;
                            if (ReadFile(file.handle, buffer, static_cast<DWORD>(count), &got,
                                         nullptr))
                              return static_cast<long long>(got);
                            reason = system_reason(GetLastError());
                            return -1LL;
                          });
}

FileClaim claim_file(const std::string &path) {
  FileClaim claim;
  std::wstring name;
  if (!to_wide(path, name)) {
    claim.reason = kNameNotText;
    return claim;
  }
  // A name that is cleared and at once taken again by another run is that
  // run's, after a few rounds.
  for (int round = 0; round < 4; ++round) {
    // Others may read the file, and it may be renamed or removed while it
    // is open; no other program may write it. CREATE_NEW fails on anything
    // that stands at the name, a link included.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      claim.file = stream_for(handle, name, claim.reason);
      if (claim.file != nullptr) claim.outcome = FileResult::done;
      return claim;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
        GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
      claim.reason = system_reason(error);
      return claim;
    }
    switch (clear_leftover(name, claim)) {
      case Standing::held: claim.outcome = FileResult::held; return claim;
      case Standing::refused: return claim;
      case Standing::leftover_removed: claim.removed_leftover = true; break;
      case Standing::gone: break;
    }
  }
  claim.outcome = FileResult::held;
  return claim;
}

FileResult rename_file(const std::string &from, const std::string &to, Replacing replacing) {
  std::wstring old_name, new_name;
  if (!to_wide(from, old_name) || !to_wide(to, new_name)) {
    return refusal(FileResult::failed, kNameNotText);
  }
  const DWORD flags = replacing == Replacing::allowed ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExW(old_name.c_str(), new_name.c_str(), flags)) return FileResult{FileResult::done, ""};
  const DWORD error = GetLastError();
  if (replacing == Replacing::never &&
      (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    return FileResult{FileResult::taken, ""};
  }
  return refusal(FileResult::failed, system_reason(error));
}

FileResult remove_file(const std::string &path) {
  std::wstring name;
  if (!to_wide(path, name)) return refusal(FileResult::failed, kNameNotText);
  if (DeleteFileW(name.c_str())) return FileResult{FileResult::done, ""};
  const DWORD error = GetLastError();
  if (is_missing(error)) return FileResult{FileResult::done, ""};
  return refusal(FileResult::failed, system_reason(error));
}

bool is_plain_file(const std::string &path) {
  std::wstring name;
  if (!to_wide(path, name)) return false;
  OpenHandle standing(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr));
  if (standing.handle == INVALID_HANDLE_VALUE || !is_at_name(standing.handle, name)) return false;
  FILE_ATTRIBUTE_TAG_INFO kind{};
  if (!GetFileInformationByHandleEx(standing.handle, FileAttributeTagInfo, &kind, sizeof kind)) {
    return false;
  }
  return (kind.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

namespace {

// The full path of a device's name is in the devices' own namespace: "NUL",
// "COM1" and "sub\AUX.txt" all give \\.\NAME.
bool is_device_name(const std::wstring &name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(name.c_str(), size, &full[0], nullptr));
  return full.compare(0, 4, L"\\\\.\\") == 0;
}

// What the system holds of one file: where it is and which it is there.
bool identify(const std::wstring &name, BY_HANDLE_FILE_INFORMATION &info) {
  OpenHandle file(CreateFileW(name.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.handle, &info);
}

}  // namespace

bool stands_at(const std::string &path) {
  std::wstring name;
  return to_wide(path, name) && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string parent_folder(const std::string &path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return "";
  return path.substr(0, separator);
}

FileResult make_folder(const std::string &path) {
  std::wstring name;
  if (!to_wide(path, name)) return refusal(FileResult::failed, kNameNotText);
  if (CreateDirectoryW(name.c_str(), nullptr)) return FileResult{FileResult::done, ""};
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return FileResult{FileResult::taken, ""};
  return refusal(FileResult::failed, system_reason(error));
}

bool is_folder(const std::string &path) {
  std::wstring name;
  if (!to_wide(path, name)) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void remove_empty_folder(const std::string &folder) {
  std::wstring name;
  if (to_wide(folder, name)) RemoveDirectoryW(name.c_str());
}

std::string path_in(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  const bool ends_in_separator = folder.back() == '\\' || folder.back() == '/';
  return ends_in_separator ? folder + name : folder + "\\" + name;
}

std::string file_name_of(const std::string &path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool same_file(const std::string &first, const std::string &second) {
  std::wstring first_name, second_name;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return to_wide(first, first_name) && to_wide(second, second_name) && identify(first_name, a) &&
         identify(second_name, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

FileResult enter_folder(const std::string &folder) {
  std::wstring name;
  if (!to_wide(folder, name)) return refusal(FileResult::failed, kNameNotText);
  // The system makes a device the working folder without a word, and every
  // file then fails.
  if (is_device_name(name)) return refusal(FileResult::failed, kDeviceReason);
  if (SetCurrentDirectoryW(name.c_str())) return FileResult{FileResult::done, ""};
  return refusal(FileResult::failed, system_reason(GetLastError()));
}

std::string working_folder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring folder(size, L'\0');
  folder.resize(GetCurrentDirectoryW(size, &folder[0]));
  return to_utf8(folder);
}

std::vector<std::string> regular_files_here() { return regular_files_in(""); }

std::vector<std::string> regular_files_in(const std::string &folder) {
  std::vector<std::string> names;
  std::wstring pattern;
  if (!to_wide(path_in(folder, "*"), pattern)) return names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      names.push_back(to_utf8(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}
