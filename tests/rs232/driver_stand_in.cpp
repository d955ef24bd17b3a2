/*
 * Gives tests a line-error count they can set, whatever the argument.
 */
#include "driver_stand_in.h"

#include "rs232/rs232_posix_line_errors.h"

long stand_in_driver_line_errors = kNoCount;

long rs232_posix_driver_line_errors(int) { return stand_in_driver_line_errors; }
