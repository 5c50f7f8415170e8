// The close at the end of a run, for both faces of the request.
#ifndef QUIET_CLOSE_H
#define QUIET_CLOSE_H

class TQDXPrinter;

// Closes the printer wrapper's handle, if it holds one. Nothing is reported and nothing is thrown:
// the program ends either way.
void ClosePrinterQuietly(TQDXPrinter& printer) noexcept;

#endif
