#pragma once

// The program's settings: which port, and how fast.

extern int cport_nr;           // port index 0..15, from config.ini or --port
extern const int bdrate;       // line speed in baud, fixed
