#pragma once
// `ravelquist shelf [DIR]`: one cartridge after another into DIR, the reader
// unplugged between them. Each gets its header, its ROM dump with the lists'
// verdict, its save read twice where it has one, their reports, a row in
// DIR/shelf.csv and one line of summary; a table ends the run.
#include "ravelquist/cli/command_line.h"

// Runs the shelf that `command` asks for (its error is empty); gives the
// exit status: the worst of the cartridges', or that of the end that stopped
// the loop.
int run_shelf_command(const ParsedCommandLine &command);
