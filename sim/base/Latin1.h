// The libraries take single-byte texts; the virtual printer reads them as Latin-1.
#ifndef QDXSIM_LATIN1_H
#define QDXSIM_LATIN1_H

#include <string>

namespace qdxsim {

inline std::string Latin1ToUtf8(const std::string& bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

} // namespace qdxsim

#endif
