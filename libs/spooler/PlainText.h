// Words from outside (a scheduler, a printer, an administrator's reason) on their way to a
// terminal or a file: no byte of them may steer the terminal that shows them.
#ifndef SPOOLER_PLAIN_TEXT_H
#define SPOOLER_PLAIN_TEXT_H

#include <string>
#include <string_view>

#ifndef _WIN32
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#endif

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

#ifndef _WIN32
// The locale's name the environment asks for the character type, as setlocale(LC_CTYPE, "") reads.
inline std::string_view WantedLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}
#endif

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

// What a terminal takes the bytes it is shown for: UTF-8, or one byte per character (Latin-1 and
// its kin), where every byte 0x80 to 0x9F is a control, the continuation bytes of UTF-8 included.
enum class Charset { Utf8, OneBytePerCharacter };

// The text as PlainText makes it, and for a terminal of one byte per character each character
// beyond ASCII (a UTF-8 sequence, or a lone byte) marked too: no byte beyond ASCII is left that it
// could read as a control.
inline std::string PlainText(std::string_view text, Charset charset) {
    std::string plain = PlainText(text);
    if (charset == Charset::Utf8)
        return plain;
    std::string ascii;
    ascii.reserve(plain.size());
    for (size_t i = 0; i < plain.size();) {
        const auto c = static_cast<unsigned char>(plain[i]);
        if (c < 0x80) {
            ascii.push_back(static_cast<char>(c));
            ++i;
        } else {
            ascii.push_back(kControlMark);
            const size_t length = plain_text::Utf8Length(plain, i);
            i += length > 0 ? length : 1;
        }
    }
    return ascii;
}

// A locale's codeset as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" for
// C's): anything but UTF-8, C's ASCII included, is one byte per character.
inline Charset CharsetOf(const char* codeset) {
    if (codeset == nullptr)
        return Charset::OneBytePerCharacter;
    // Compared in ASCII: a locale's own case rules have no say over a codeset's name.
    const auto is = [codeset](std::string_view name) {
        std::string_view given(codeset);
        if (given.size() != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            char c = given[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != name[i])
                return false;
        }
        return true;
    };
    return is("UTF-8") || is("UTF8") ? Charset::Utf8 : Charset::OneBytePerCharacter;
}

// A locale's name ("nl_NL.UTF-8", "nl_NL.ISO-8859-1@euro", "C"): the codeset after its dot.
inline Charset CharsetOfLocaleName(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return Charset::OneBytePerCharacter;
    const std::string codeset(name.substr(dot + 1, name.find('@', dot) - dot - 1));
    return CharsetOf(codeset.c_str());
}

// The charset of the locale the environment asks for (LC_ALL, LC_CTYPE, LANG), which the terminal
// showing the words reads, whether or not the program set its own locale from it. Windows' console
// program writes UTF-8.
inline Charset TerminalCharset() {
#ifdef _WIN32
    return Charset::Utf8;
#else
    const locale_t wanted = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (wanted == nullptr) // not installed here: its name says the charset ("nl_NL.UTF-8")
        return CharsetOfLocaleName(plain_text::WantedLocaleName());
    const Charset charset = CharsetOf(nl_langinfo_l(CODESET, wanted));
    freelocale(wanted);
    return charset;
#endif
}

} // namespace spooler

#endif
