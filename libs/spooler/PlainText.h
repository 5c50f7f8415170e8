// Words from outside (a scheduler, a printer, an administrator's reason) on their way to a
// terminal or a file: no byte of them may steer the terminal that shows them.
#ifndef SPOOLER_PLAIN_TEXT_H
#define SPOOLER_PLAIN_TEXT_H

#include <string>
#include <string_view>

namespace spooler {

// The mark a control character leaves.
constexpr char kControlMark = '?';

namespace plain_text {

// The length of the UTF-8 sequence that starts text[i], or 0 when none does.
inline size_t Utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || i + length > text.size())
        return 0;
    // Overlong forms and code points past U+10FFFF are no characters.
    const unsigned char second = byte(i + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace plain_text

// The text with every control character replaced: tabs and line breaks by a space, the rest of C0,
// DEL and C1 (U+0080 to U+009F in UTF-8, or a lone byte 0x80 to 0x9F, which a Latin-1 terminal
// takes for one) by kControlMark. UTF-8 and Latin-1 letters stay as they are.
inline std::string PlainText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || c == '\n' || c == '\r') {
            plain.push_back(' ');
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            plain.push_back(kControlMark);
            ++i;
        } else if (c < 0x80) {
            plain.push_back(static_cast<char>(c));
            ++i;
        } else if (const size_t length = plain_text::Utf8Length(text, i); length > 0) {
            const bool c1 = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            if (c1)
                plain.push_back(kControlMark);
            else
                plain.append(text.substr(i, length));
            i += length;
        } else {
            plain.push_back(c <= 0x9F ? kControlMark : static_cast<char>(c));
            ++i;
        }
    }
    return plain;
}

} // namespace spooler

#endif
