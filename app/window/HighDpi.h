// Scaling for screens above 96 dpi.
#ifndef HIGH_DPI_H
#define HIGH_DPI_H

// Before the application object: the window is laid out for 96 dpi and scaled by the screen's
// factor, fractional ones included (150 % gives 1.5), as Qt 6 does by default and Qt 5 only when
// asked.
void EnableHighDpiScaling();

#endif
