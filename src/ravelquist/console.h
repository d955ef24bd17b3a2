#pragma once

// Shows what is pending on standard output, then returns the first
// character of the next input line (or EOF) and drops the rest of that line.
// An empty line or the end of input is answered at once.
int read_one_letter();
