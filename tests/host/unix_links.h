#pragma once
// A folder of links as a Unix file system holds them, for the file seam's
// tests. Under Wine the Windows build cannot make one (Wine has no call for
// it), so the Wine lane's runner has make_unix_links (the native program of
// that name) make the folder first and names it in RAVELQUIST_UNIX_LINKS.

inline constexpr const char *kUnixLinksVariable = "RAVELQUIST_UNIX_LINKS";

// What the links lead to.
inline constexpr const char *kBehindLinks = "file";
inline constexpr const char *kBehindLinksText = "the file behind a link";
inline constexpr const char *kLinkedFolder = "folder";  // empty
inline constexpr const char *kNowhere = "nowhere";      // nothing stands there

inline constexpr const char *kLinkToFile = "to-file";
inline constexpr const char *kLinkToFolder = "to-folder";
inline constexpr const char *kLinkToDevice = "to-device";
inline constexpr const char *kDanglingLink = "to-nowhere";
inline constexpr const char *kLinks[] = {kLinkToFile, kLinkToFolder, kLinkToDevice, kDanglingLink};

// Makes them in `folder`, which exists; throws when the system refuses.
void make_unix_links(const char *folder);
