/*
 * Closes the printer, dropping both the error value and any exception.
 */
#include "request/QuietClose.h"

#include "CQDXPrinter.h"

void ClosePrinterQuietly(TQDXPrinter& printer) noexcept {
    int32_t errValue = 0;
    try {
        printer.Close(errValue);
    } catch (...) {
        // Closing reports nothing.
    }
}
