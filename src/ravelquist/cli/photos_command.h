#pragma once
#include <string>
#include <vector>

// `ravelquist photos FILE.sav [options]`, given the arguments after "photos":
// writes the camera save's photos as PNG files, or says on the error stream
// why it wrote none. Needs no reader. Returns the exit status: 0, or 2 for
// a command line, a save or a folder it cannot use.
int run_photos_command(const std::vector<std::string> &arguments);
