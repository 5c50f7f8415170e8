// The byte strings the card libraries take for every text.
#ifndef QDX_BYTE_STRING_H
#define QDX_BYTE_STRING_H

#include <cstdint>
#include <string>
#include <vector>

namespace qdx {

using ByteArray = std::vector<uint8_t>;

// One byte per UTF-16 code unit (its low 8 bits, no code-page conversion) and a terminating 0:
// the libraries were written for single-byte texts, and this is the form they have always been fed.
inline void StrToByteArray(const std::u16string& text, ByteArray& out) {
    ByteArray bytes;
    bytes.reserve(text.size() + 1);
    for (char16_t unit : text)
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(0);
    out.swap(bytes);
}

// Whether the rule above keeps the text as it is: each code unit a Latin-1 character other than 0
// (which would end the string early). Anything else reaches the libraries as another text: a
// printer name would name another printer.
inline bool ByteRuleKeeps(const std::u16string& text) {
    for (char16_t unit : text) {
        if (unit == 0 || unit > 0xFF)
            return false;
    }
    return true;
}

inline const char* AsCString(const ByteArray& bytes) {
    return reinterpret_cast<const char*>(bytes.data());
}

} // namespace qdx

#endif
