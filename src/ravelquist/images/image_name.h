#pragma once
#include <string>

// The name part of an image file for a title: its first 20 characters, made
// into a plain file name in the working directory on every system. The
// messages name the file by it.
std::string image_stem(const std::string &game_title);

// The image file name for a title: its stem plus `extension`.
std::string image_file_name(const std::string &game_title, const char *extension);

// A known-good list's name for a ROM file ("Tetris (World) (Rev 1).gb") as a
// plain file name in the working folder on every system: the titles' rule,
// without their length limit and keeping UTF-8, so that no name in a list
// reaches outside the folder. Empty for an empty name.
std::string listed_file_name(const std::string &rom_name);
