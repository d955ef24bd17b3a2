#pragma once

// The menu cycle on the open port: header, menu, chosen job, and again, until
// the user picks anything but 1, 2 or 3, or the input ends.
void run_menu();
