#include "ByteString.h"
#include "JobMessage.h"

#include <gtest/gtest.h>

using qdx::ByteArray;

TEST(StrToByteArray, OneByteForEachCodeUnitAndATerminatingZero) {
    const struct {
        std::u16string text;
        ByteArray bytes;
    } cases[] = {
        {u"ABC", {0x41, 0x42, 0x43, 0x00}},
        {u"", {0x00}},
        {u"x\u0141y", {0x78, 0x41, 0x79, 0x00}}, // Ł keeps only its low byte
        {u"\u00e9", {0xE9, 0x00}},
        {u"\U0001F600", {0x3D, 0x00, 0x00}}, // two surrogates, each keeps its low byte
    };
    for (const auto& c : cases) {
        ByteArray out{1, 2, 3, 4, 5, 6, 7}; // whatever it held is replaced
        qdx::StrToByteArray(c.text, out);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(ToDecimal, ErrorCodesAsTheOperatorSeesThem) {
    EXPECT_EQ(qdx::ToDecimal(0), u"0");
    EXPECT_EQ(qdx::ToDecimal(-3), u"-3");
    EXPECT_EQ(qdx::ToDecimal(1205), u"1205");
    EXPECT_EQ(qdx::ToDecimal(INT32_MIN), u"-2147483648");
}
