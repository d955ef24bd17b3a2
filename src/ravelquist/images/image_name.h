#pragma once
#include <string>

// The name part of an image file for a title: its first 20 characters, made
// into a plain file name in the working directory on every system. The
// messages name the file by it.
std::string image_stem(const std::string &game_title);

// The image file name for a title: its stem plus `extension`.
std::string image_file_name(const std::string &game_title, const char *extension);
