// How the card jobs turn a failed library call into their message.
#ifndef QDX_JOB_MESSAGE_H
#define QDX_JOB_MESSAGE_H

#include <cstdint>
#include <string>

namespace qdx {

// Decimal, with a minus sign when negative, as error codes are shown to the operator.
inline std::u16string ToDecimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A failed step replaces the message with its prefix and the code. The code is taken by reference:
// it is read only after the call in the first argument has written it.
inline void ReportFailure(int32_t result, const char16_t* prefix, const int32_t& errValue,
                          std::u16string& msg) {
    if (result == 0)
        msg = prefix + ToDecimal(errValue);
}

} // namespace qdx

#endif
