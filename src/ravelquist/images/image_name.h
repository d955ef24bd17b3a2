#pragma once
#include <string>

// Longest part of the title that goes into an image file name.
constexpr size_t IMAGE_STEM_LIMIT = 20;

// The image file name for a title: its first 20 characters plus `extension`,
// made into a plain file name in the working directory on every system.
std::string image_file_name(const std::string &game_title, const char *extension);
