#pragma once
#include <string>

#include "ravelquist/header.h"
#include "ravelquist/image_check.h"

// Sends `command` ("READROM\n" or "READRAM\n") and writes every byte the
// reader sends until it falls silent into the image file `file_name`, with
// progress marks; then reports, after the marks, anything wrong with the
// image measured against `header`. The image replaces an earlier file of that
// name only once it is completely on disk.
void write_to_file(const std::string &file_name, const char *command, ImageKind kind,
                   const HeaderCodes &header);
