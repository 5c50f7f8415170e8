// The virtual printer's magnetic stripe, through the library's C functions.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

using namespace qdxsim;
using simtest::ScopedEnv;
using simtest::TempDir;

namespace {

// Each test gets one open handle on a freshly reset printer. Writes and reads go through the C
// functions, so a test sees only error codes, results and the bytes that come back.
class Stripe : public ::testing::Test {
protected:
    // The printers are one shared instance, so the reset keeps a card or stripe of an earlier test
    // out of this one. The ASSERTs stop a test whose handle was never opened.
    void SetUp() override {
        qdxsim::Printers::Instance().Reset();
        int32_t err = -1;
        ASSERT_EQ(QDXGetHandle(&handle, "Stripe printer", &type, &err), 1);
        ASSERT_EQ(err, 0);
    }

    // Returns the error code, not the call's result, and checks that the two agree: 1 goes with
    // code 0, and 0 with any other. Starting err at -1 exposes a successful call that never sets
    // it.
    int32_t Write(int32_t mask, const char* t1, const char* t2, const char* t3) {
        int32_t err = -1;
        const int32_t result = QDXPRNWriteMag(handle, type, mask, t1, t2, t3, &err);
        EXPECT_EQ(result, err == 0 ? 1 : 0);
        return err;
    }

    // Reads all three tracks into 128-byte buffers.
    std::array<std::string, 3> ReadAll() {
        char b[3][128] = {};
        // Each length goes in as the buffer's capacity and comes out as the characters read,
        // without the terminator: 128 becomes 4 for "1234".
        int32_t len[3] = {128, 128, 128};
        int32_t err = -1;
        // Mask 7 is 1 + 2 + 4, one bit for each of the tracks 1 to 3.
        EXPECT_EQ(QDXPRNReadMag(handle, type, 7, b[0], &len[0], b[1], &len[1], b[2], &len[2], &err),
                  1);
        EXPECT_EQ(err, 0);
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(len[t], static_cast<int32_t>(std::strlen(b[t])));
        return {b[0], b[1], b[2]};
    }

    // Declared before the variable that points to it: the folder exists before QDX_SIM_OUTPUT is
    // set, and is removed only after the old value is back.
    TempDir out;
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
    uint32_t handle = 0;
    int32_t type = 0;
};

} // namespace

TEST_F(Stripe, CharacterSetsAndLengthsPerTrack) {
    // Every character from space to underscore except % and ?, the two sentinels the table below
    // expects to be refused: 62 characters, within the 76 allowed.
    const std::string all1 = " !\"#$&'()*+,-./0123456789:;<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
    const struct {
        int track; // 1 to 3
        std::string data;
        int32_t error;
    } cases[] = {
        {1, "ABCDEFGH", kOk},
        {1, all1, kOk},
        {1, std::string(76, 'A'), kOk},
        {1, std::string(77, 'A'), kTrackTooLong},
        {1, "AB%C", kTrackCharacterInvalid}, // start sentinel
        {1, "AB?C", kTrackCharacterInvalid}, // end sentinel
        {1, "abc", kTrackCharacterInvalid},  // lower case is outside the 6-bit set
        {1, "A\x7F", kTrackCharacterInvalid},
        {1, "A\xC9", kTrackCharacterInvalid},
        {2, "0123456789:<=>", kOk},
        {2, std::string(37, '1'), kOk},
        {2, std::string(38, '1'), kTrackTooLong},
        {2, "12;3", kTrackCharacterInvalid},
        {2, "12?3", kTrackCharacterInvalid},
        {2, "12A", kTrackCharacterInvalid},
        {2, "1 2", kTrackCharacterInvalid},
        {3, std::string(104, '9'), kOk},
        {3, std::string(105, '9'), kTrackTooLong},
        {3, "87654321", kOk},
        {3, "8765432/", kTrackCharacterInvalid},
        {3, "", kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("track " + std::to_string(c.track) + " '" + c.data + "'");
        const char* tracks[3] = {"", "", ""};
        tracks[c.track - 1] = c.data.c_str();
        // Track 3 gives the mask 1 << 2 = 4. The empty strings for the other tracks lie outside
        // the mask.
        EXPECT_EQ(Write(1 << (c.track - 1), tracks[0], tracks[1], tracks[2]), c.error);
        // The card is not changed between cases, so an accepted write must replace what the track
        // held. The last case thus shows that an empty string clears the "87654321" accepted
        // before it.
        if (c.error == kOk) {
            EXPECT_EQ(ReadAll()[c.track - 1], c.data);
        }
    }
}

TEST_F(Stripe, WritesAllTracksOrNone) {
    ASSERT_EQ(Write(7, "ABCDEFGH", "12345678", "87654321"), kOk);
    // Track 3 is bad: tracks 1 and 2 keep what they held.
    EXPECT_EQ(Write(7, "ZZZZ", "9999", "bad"), kTrackCharacterInvalid);
    EXPECT_EQ(ReadAll(), (std::array<std::string, 3>{"ABCDEFGH", "12345678", "87654321"}));
    // Tracks outside the mask are neither checked nor touched.
    EXPECT_EQ(Write(2, "bad", "55", "bad"), kOk);
    EXPECT_EQ(ReadAll(), (std::array<std::string, 3>{"ABCDEFGH", "55", "87654321"}));
    // 8 selects no known track, and -1 sets bits beyond the three valid ones; each is refused as a
    // whole.
    EXPECT_EQ(Write(8, "A", "1", "2"), kBadTrackMask);
    EXPECT_EQ(Write(-1, "A", "1", "2"), kBadTrackMask);
    // A selected track needs a string: null is an error, while an empty string is a valid, empty
    // track.
    EXPECT_EQ(Write(1, nullptr, "1", "2"), kNullArgument);
}

TEST_F(Stripe, ReadsNeverWritePastTheCapacity) {
    ASSERT_EQ(Write(7, "ABCDEFGH", "1234", ""), kOk);
    const struct {
        int32_t capacity;
        int32_t error;
    } cases[] = {{9, kOk},
                 {8, kReadBufferTooSmall},
                 {1, kReadBufferTooSmall},
                 {0, kReadBufferTooSmall},
                 {-5, kReadBufferTooSmall}};
    // The longest track has 8 characters and needs a ninth byte for its terminator, so 9 is the
    // smallest capacity that passes and 8 is the nearest failure.
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        // Each buffer is exactly the capacity (one byte when none), on the heap, so the sanitizer
        // sees any overrun.
        const size_t bytes = static_cast<size_t>(std::max(c.capacity, 1));
        // The filler makes an untouched byte recognisable, so the failing cases can count that
        // none was overwritten.
        std::vector<char> b1(bytes, '#'), b2(bytes, '#'), b3(bytes, '#');
        int32_t len[3] = {c.capacity, c.capacity, c.capacity};
        int32_t err = -1;
        const int32_t result = QDXPRNReadMag(handle, type, 7, b1.data(), &len[0], b2.data(),
                                             &len[1], b3.data(), &len[2], &err);
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(result, c.error == kOk ? 1 : 0);
        if (c.error == kOk) {
            EXPECT_STREQ(b1.data(), "ABCDEFGH");
            EXPECT_STREQ(b2.data(), "1234");
            EXPECT_STREQ(b3.data(), "");
            EXPECT_EQ((std::array<int32_t, 3>{len[0], len[1], len[2]}),
                      (std::array<int32_t, 3>{8, 4, 0}));
        } else {
            // Nothing copied, not even the tracks that would have fitted.
            EXPECT_EQ(std::count(b2.begin(), b2.end(), '#'), static_cast<long>(bytes));
            // On failure the length still holds the capacity passed in, not the size that would
            // have been needed.
            EXPECT_EQ(len[1], c.capacity);
        }
    }
    // Only the requested tracks are touched.
    char b1[16] = "untouched", b3[16] = "untouched";
    char b2[16] = {};
    // Capacity 0 would be too small for tracks 1 and 3, yet the call succeeds: lengths of tracks
    // outside the mask are not checked.
    int32_t len[3] = {0, 16, 0};
    int32_t err = -1;
    EXPECT_EQ(QDXPRNReadMag(handle, type, 2, b1, &len[0], b2, &len[1], b3, &len[2], &err), 1);
    EXPECT_STREQ(b1, "untouched");
    EXPECT_STREQ(b2, "1234");
    EXPECT_EQ(QDXPRNReadMag(handle, type, 2, b1, &len[0], nullptr, &len[1], b3, &len[2], &err), 0);
    EXPECT_EQ(err, kNullArgument);
}

// Nothing written is not a read error: ReadAll also expects result 1, code 0 and three lengths of
// 0.
TEST_F(Stripe, ABlankCardReadsEmptyTracks) {
    EXPECT_EQ(ReadAll(), (std::array<std::string, 3>{"", "", ""}));
}

TEST_F(Stripe, ConfiguredFaultsChangeWhatIsReadBack) {
    ASSERT_EQ(Write(7, "ABCDEFGH", "12345678", "87654321"), kOk);
    {
        // The corrupt track keeps its length and differs in its first character only, the blank
        // one reads as empty, and track 2, which is not named, stays as written.
        ScopedEnv stripe("QDX_SIM_STRIPE", "1=corrupt;3=blank");
        const auto read = ReadAll();
        EXPECT_NE(read[0], "ABCDEFGH");
        EXPECT_EQ(read[0].size(), 8u);
        EXPECT_EQ(read[0].substr(1), "BCDEFGH");
        EXPECT_EQ(read[1], "12345678");
        EXPECT_EQ(read[2], "");
    }
    // With the variable restored the original data is back, so the faults alter the reading and
    // not the stored stripe.
    EXPECT_EQ(ReadAll(), (std::array<std::string, 3>{"ABCDEFGH", "12345678", "87654321"}));
}
