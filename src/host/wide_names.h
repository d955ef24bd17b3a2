#pragma once
// Windows: the one conversion between the program's names, in UTF-8, and
// the system's, in UTF-16, that every call of the seam on a name goes
// through.
#include <string>

// False when `path` is text in neither UTF-8 nor the ANSI code page.
bool to_wide(const std::string &path, std::wstring &wide);

// A name from the system as UTF-8; what is no UTF-16 (a lone surrogate)
// becomes U+FFFD.
std::string to_utf8(const std::wstring &wide);
