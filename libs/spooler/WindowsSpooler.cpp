// The Windows spooler's printers, each read from its PRINTER_INFO_2: one question for all of them.
#include "spooler/WindowsStatus.h"

#include <vector>
#include <windows.h>
#include <winspool.h>

namespace spooler {

namespace {

std::string Utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(size) - 1);
    return utf8;
}

} // namespace

std::vector<Readiness> ReadWindowsSpooler() {
    const DWORD which = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    std::vector<BYTE> buffer;
    // The list may grow between the two questions: ask again with the size the spooler gives.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (EnumPrintersW(which, nullptr, 2, buffer.empty() ? nullptr : buffer.data(),
                          static_cast<DWORD>(buffer.size()), &needed, &count))
            break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        buffer.assign(needed, 0);
        count = 0;
    }
    std::vector<Readiness> readings;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count && printers; ++i) {
        Readiness reading = ReadinessFromWindowsStatus(Utf8(printers[i].pPrinterName),
                                                       printers[i].Status, printers[i].Attributes);
        readings.push_back(std::move(reading));
    }
    return readings;
}

} // namespace spooler
