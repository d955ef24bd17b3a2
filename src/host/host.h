#pragma once
// The program's seam to the host system, besides the serial layer.

// Once at start: whatever the host needs for millisecond pacing.
void host_start();

// Does nothing else for at least `milliseconds`.
void delay_ms(int milliseconds);
