#pragma once
// The tty driver's count of line errors, which no pty keeps, stood in for:
// linked into the serial layer's tests in place of the layer's own reading
// of it. Every port's driver gives this count.
constexpr long kNoCount = -1;  // the driver keeps no count, as a pty's
extern long stand_in_driver_line_errors;
