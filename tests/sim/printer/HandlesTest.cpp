// Printer handles and graphics contexts of the virtual printer.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "qdx_api.h"

#include <gtest/gtest.h>
#include <set>

using namespace qdxsim;
using simtest::ScopedEnv;

TEST(Handles, EachOpenHandsOutAFreshHandleAndTheyCloseOnce) {
    // Holds the handles of all rounds. Each is closed before the next open, so a number given out
    // again after closing would be caught.
    std::set<uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        uint32_t handle = 0;
        int32_t type = 0, err = -1;
        ASSERT_EQ(QDXGetHandle(&handle, "Fresh printer", &type, &err), 1);
        EXPECT_EQ(err, 0);
        EXPECT_NE(handle, 0u);
        EXPECT_NE(type, 0);
        EXPECT_TRUE(seen.insert(handle).second) << "handle reused";
        EXPECT_EQ(QDXCloseHandle(handle, &err), 1);
        // A second close must be told apart from a handle that was never given out: this one gives
        // kClosedHandle, the unknown ones further down kUnknownHandle. Ejecting through the closed
        // handle gives the same code.
        EXPECT_EQ(QDXCloseHandle(handle, &err), 0);
        EXPECT_EQ(err, kClosedHandle);
        int32_t eject = 0;
        EXPECT_EQ(QDXPRNEjectCard(handle, type, &eject), 0);
        EXPECT_EQ(eject, kClosedHandle);
    }
    int32_t err = 0;
    for (uint32_t unknown : {0u, 1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(QDXCloseHandle(unknown, &err), 0);
        EXPECT_EQ(err, kUnknownHandle);
        char buffer[8];
        int32_t len = 8;
        // One buffer and one length serve for all three tracks, since a refused call has no track
        // data to return.
        EXPECT_EQ(QDXPRNReadMag(unknown, 1, 1, buffer, &len, buffer, &len, buffer, &len, &err), 0);
        EXPECT_EQ(err, kUnknownHandle);
        EXPECT_EQ(QDXPRNWriteMag(unknown, 1, 1, "A", "", "", &err), 0);
        EXPECT_EQ(err, kUnknownHandle);
    }
}

TEST(Handles, PrinterNamesThatDoNotOpen) {
    // Two names separated by a semicolon, the second after a space that is not part of it. "Down"
    // opens in the cases below, so a name must match whole and not just by its beginning.
    ScopedEnv offline("QDX_SIM_OFFLINE", "Down A; Down B");
    // The limit is tested from both sides: 255 characters open, 256 do not. The cases keep
    // pointers into these strings, so the strings must outlive them.
    const std::string longest(255, 'n');
    const std::string tooLong(256, 'n');
    const struct {
        const char* name;
        int32_t error;
    } cases[] = {
        {"Down A", kPrinterOffline}, {"Down B", kPrinterOffline},        {"Down", kOk},
        {"", kBadPrinterName},       {tooLong.c_str(), kBadPrinterName}, {longest.c_str(), kOk},
        {nullptr, kNullArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Starting from 77 shows that a refused open writes 0 over the caller's variable, rather
        // than leaving an old number that might be used as a handle.
        uint32_t handle = 77;
        int32_t type = 77, err = -1;
        EXPECT_EQ(QDXGetHandle(&handle, c.name, &type, &err), c.error == kOk ? 1 : 0);
        EXPECT_EQ(err, c.error);
        int32_t ready = -1;
        // The readiness query and both ways of opening must agree on every name, so each is held
        // to the same expected code.
        EXPECT_EQ(QDXGDIIsPrinterReady(c.name, &ready), c.error == kOk ? 1 : 0);
        EXPECT_EQ(ready, c.error);
        uint32_t hDC = 77;
        EXPECT_EQ(QDXGDIInitGraphics(c.name, &hDC, &err), c.error == kOk ? 1 : 0);
        EXPECT_EQ(err, c.error);
        if (c.error == kOk) {
            // Whatever opened is closed again. A context left open would give later drawing calls
            // somewhere to draw, and other tests here expect kNoGraphicsContext.
            QDXCloseHandle(handle, &err);
            QDXGDICloseGraphics(hDC, &err);
        } else {
            EXPECT_EQ(handle, 0u);
            EXPECT_EQ(hDC, 0u);
        }
    }
}

TEST(Handles, NullPointersGiveAnErrorCode) {
    int32_t err = -1, type = 0;
    uint32_t handle = 0;
    EXPECT_EQ(QDXGetHandle(nullptr, "P", &type, &err), 0);
    EXPECT_EQ(err, kNullArgument);
    EXPECT_EQ(QDXGetHandle(&handle, "P", nullptr, &err), 0);
    EXPECT_EQ(err, kNullArgument);
    // With no place to put an error code, the return value of 0 is all the caller gets, and the
    // call must not write through the null pointer.
    EXPECT_EQ(QDXGetHandle(&handle, "P", &type, nullptr), 0);
    EXPECT_EQ(QDXGDIInitGraphics("P", nullptr, &err), 0);
    EXPECT_EQ(err, kNullArgument);
    EXPECT_EQ(QDXGDIClearGraphics(nullptr), 0);
    EXPECT_EQ(QDXPRNGetSDKVer(nullptr, nullptr, nullptr), 0);
}

TEST(Handles, GraphicsContextsOpenDrawAndClose) {
    // Nothing is reset here, so contexts opened by earlier tests in the same process must be
    // closed by now for the first two calls to be refused.
    int32_t err = -1;
    // No context open: drawing has nowhere to go.
    EXPECT_EQ(QDXGDIDrawLine(0, 0, 10, 10, 0, 1.0f, &err), 0);
    EXPECT_EQ(err, kNoGraphicsContext);
    EXPECT_EQ(QDXGDIClearGraphics(&err), 0);
    EXPECT_EQ(err, kNoGraphicsContext);

    uint32_t first = 0, second = 0;
    ASSERT_EQ(QDXGDIInitGraphics("Context printer", &first, &err), 1);
    // Two contexts may be open on one printer at once, each with its own handle.
    ASSERT_EQ(QDXGDIInitGraphics("Context printer", &second, &err), 1);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // Drawing calls take no context handle, so the library itself picks the open context they go
    // to.
    EXPECT_EQ(QDXGDIDrawLine(0, 0, 10, 10, 0, 1.0f, &err), 1);
    EXPECT_EQ(QDXGDICloseGraphics(second, &err), 1);
    EXPECT_EQ(QDXGDICloseGraphics(second, &err), 0);
    EXPECT_EQ(err, kClosedDeviceContext);
    EXPECT_EQ(QDXGDIPrintGraphics(second, &err), 0);
    EXPECT_EQ(err, kClosedDeviceContext);
    // A number never given out gets a different code from the closed context above.
    EXPECT_EQ(QDXGDIPrintGraphics(12345, &err), 0);
    EXPECT_EQ(err, kUnknownDeviceContext);
    EXPECT_EQ(QDXGDIDrawLine(0, 0, 10, 10, 0, 1.0f, &err), 1); // the first is still open
    EXPECT_EQ(QDXGDICloseGraphics(first, &err), 1);
    // With the last context closed, drawing is refused just as it was at the start.
    EXPECT_EQ(QDXGDIDrawLine(0, 0, 10, 10, 0, 1.0f, &err), 0);
    EXPECT_EQ(err, kNoGraphicsContext);
}

TEST(Handles, VersionsAreTheProjects) {
    int32_t major = -1, minor = -1, eng = -1;
    EXPECT_EQ(QDXPRNGetSDKVer(&major, &minor, &eng), 1);
    EXPECT_EQ((std::array<int32_t, 3>{major, minor, eng}),
              (std::array<int32_t, 3>{QDX_VERSION_MAJOR, QDX_VERSION_MINOR, QDX_VERSION_PATCH}));
    // Set back to -1 so that the values left by the first call cannot pass for the second
    // library's answer.
    major = minor = eng = -1;
    EXPECT_EQ(QDXGDIGetSDKVer(&major, &minor, &eng), 1);
    EXPECT_EQ((std::array<int32_t, 3>{major, minor, eng}),
              (std::array<int32_t, 3>{QDX_VERSION_MAJOR, QDX_VERSION_MINOR, QDX_VERSION_PATCH}));
}
