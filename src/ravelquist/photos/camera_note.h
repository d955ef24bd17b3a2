#pragma once
// The line a save dump of a Game Boy Camera gets: how many photos the save
// holds, and the command that turns them into pictures.
#include <optional>
#include <string>

#include "ravelquist/link/header.h"

// The Game Boy Camera ("GAMEBOYCAMERA") or the Japanese Pocket Camera
// ("POCKETCAMERA"): cartridge type 252 with 128 KiB of save RAM (code 4).
bool is_camera_cartridge(const std::string &game_title, const HeaderCodes &header);

// The line for `save_file`, just dumped from the cartridge the header
// describes; none when that is no camera or the file is no camera save.
std::optional<std::string> camera_save_note(const std::string &game_title,
                                            const HeaderCodes &header,
                                            const std::string &save_file);
