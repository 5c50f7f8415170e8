// Text on one line of the files the virtual printer and the program share: '%', every byte outside
// printable ASCII and the line's own separators percent-encoded, so any text steers no terminal and
// is read back the same on every platform.
#ifndef SPOOLER_PERCENT_ENCODING_H
#define SPOOLER_PERCENT_ENCODING_H

#include <cstring>
#include <string>

namespace spooler {

// alsoEncoded: the separators of the line the text goes into.
inline std::string PercentEncoded(const std::string& text, const char* alsoEncoded = "") {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte < 0x20 || byte >= 0x7f ||
            (c != '\0' && std::strchr(alsoEncoded, c) != nullptr)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xf];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace spooler

#endif
