/*
 * These tests drive the TQDXPrinter wrapper against a fake QDX library that records every call
 * made to it. A test first scripts a Response with Script or ScriptCall, which must happen before
 * the wrapper makes the call it is meant for. It then uses the wrapper and reads the recorded
 * arguments back through CallsTo, or the order of calls through CallNames. The record is shared by
 * all wrappers in a test, so the loops over tables call Reset at the start of each row. Much of
 * what is checked is ownership: which handle gets closed, when, and how many times.
 */
#include "CQDXPrinter.h"
#include "FakeFixture.h"

using namespace fakeqdx;

namespace {
// The type is uint8_t because Open and WriteMag take bytes. The address matters as well as the
// text: the Open test compares it to show that the caller's own pointer is passed on.
const uint8_t kName[] = "Card P";
}

class PrinterWrapper : public FakeLibraries {};

TEST_F(PrinterWrapper, StartsClosedWithTheFourStyleBits) {
    TQDXPrinter printer;
    EXPECT_EQ(printer.GetHandle(), 0u);
    // Each style has a bit of its own, so styles combine with OR: bold and underline together are
    // 1 | 4 = 5.
    EXPECT_EQ(printer.FONT_BOLD, 1);
    EXPECT_EQ(printer.FONT_ITALIC, 2);
    EXPECT_EQ(printer.FONT_UNDERLINE, 4);
    EXPECT_EQ(printer.FONT_STRIKETHRU, 8);
    // Constructing a wrapper must not touch the library; the first call comes with Open.
    EXPECT_TRUE(CallNames().empty());
}

TEST_F(PrinterWrapper, OpenPassesHandleAddressNameTypeAddressAndErrorAddress) {
    Response r;
    r.handle = 0xBEEF;
    // 9 differs from the fake's default type of 2, so finding it in the later eject proves that it
    // came from this response.
    r.prnType = 9;
    fakeqdx::Script("QDXGetHandle", r);
    TQDXPrinter printer;
    // The start value -1 serves two checks: the library must see it on entry, and the wrapper must
    // leave 0 behind.
    int32_t err = -1;
    EXPECT_EQ(printer.Open(kName, err), 1);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(printer.GetHandle(), 0xBEEFu);

    const auto open = CallsTo("QDXGetHandle").at(0);
    ASSERT_EQ(open.args.size(), 4u);
    EXPECT_NE(open["handle"].address, nullptr);
    EXPECT_EQ(open["drvName"].text, "Card P");
    EXPECT_EQ(open["drvName"].address, static_cast<const void*>(kName));
    EXPECT_NE(open["prnType"].address, nullptr);
    // The handle and the type need separate storage, or one output would overwrite the other.
    EXPECT_NE(open["prnType"].address, open["handle"].address);
    EXPECT_EQ(open["errValue"].address, &err);
    EXPECT_EQ(open.errOnEntry, -1);

    // The type the library wrote is what later calls hand back to it.
    printer.EjectCard(0);
    EXPECT_EQ(CallsTo("QDXPRNEjectCard").at(0)["prnType"].number, 9);
}

TEST_F(PrinterWrapper, ResultsAndCodesComeBackUnchanged) {
    // Result and error vary independently: {0, 42} fails with a positive code, {1, 5} succeeds
    // with a code set, and {7, 0} returns something other than 0 or 1. A wrapper that derived one
    // from the other, or turned 7 into 1, would fail a row.
    const struct {
        int32_t result;
        int32_t err;
    } cases[] = {{0, -17}, {0, 42}, {1, 0}, {1, 5}, {7, 0}};
    for (const auto& c : cases) {
        fakeqdx::Reset();
        Response r;
        r.result = c.result;
        r.err = c.err;
        for (const char* f : {"QDXGetHandle", "QDXCloseHandle", "QDXPRNReadMag", "QDXPRNWriteMag",
                              "QDXPRNEjectCard"})
            fakeqdx::Script(f, r);
        TQDXPrinter printer;
        // 99 occurs in no row, so an error value the wrapper forgot to write cannot pass for a
        // scripted one. It is set again before each call for the same reason.
        int32_t err = 99;
        EXPECT_EQ(printer.Open(kName, err), c.result);
        EXPECT_EQ(err, c.err);
        err = 99;
        uint8_t b1[TQDXPrinter::MAG_BUFFER_SIZE] = {}, b2[32] = {}, b3[32] = {};
        // In the rows where Open returned 0 this call still reaches the library: the scripted
        // code, such as -17, could not come back otherwise. The wrapper does not hold calls back
        // after a failed open.
        EXPECT_EQ(printer.ReadMag(7, b1, b2, b3, err), c.result);
        EXPECT_EQ(err, c.err);
        err = 99;
        EXPECT_EQ(printer.WriteMag(1, kName, kName, kName, err), c.result);
        EXPECT_EQ(err, c.err);
        err = 99;
        EXPECT_EQ(printer.EjectCard(err), c.result);
        // EjectCard gives the caller no code back, so the 99 must survive in every row.
        EXPECT_EQ(err, 99);
        EXPECT_EQ(printer.Close(err), c.result);
        EXPECT_EQ(err, c.err);
    }
}

TEST_F(PrinterWrapper, CloseResetsTheTypeEvenWhenTheLibraryFails) {
    fakeqdx::Script("QDXCloseHandle", Fails(-4));
    TQDXPrinter printer;
    int32_t err = 0;
    printer.Open(kName, err);
    // Kept from before Close, to compare with both the handle the library was given and the one
    // the wrapper reports afterwards.
    const uint32_t handle = printer.GetHandle();
    EXPECT_EQ(printer.Close(err), 0);
    EXPECT_EQ(err, -4);
    EXPECT_EQ(printer.GetHandle(), handle); // keeps the closed value
    const auto close = CallsTo("QDXCloseHandle").at(0);
    EXPECT_EQ(close["handle"].number, handle);
    EXPECT_EQ(close["errValue"].address, &err);

    printer.EjectCard(0);
    // The eject is still passed on after Close, now with type 0. With the type kept from Open it
    // would be the fake's default, 2.
    EXPECT_EQ(CallsTo("QDXPRNEjectCard").at(0)["prnType"].number, 0);
}

TEST_F(PrinterWrapper, NoHandleLeaksAndNoneIsClosedTwice) {
    TQDXPrinter printer;
    int32_t err = 0;
    // Closing with nothing open counts as success: it returns 1 and makes no library call.
    EXPECT_EQ(printer.Close(err), 1); // nothing open yet
    EXPECT_TRUE(CallNames().empty());

    printer.Open(kName, err);
    const uint32_t first = printer.GetHandle();
    printer.Open(kName, err); // replaces the first handle: closes it first
    const uint32_t second = printer.GetHandle();
    printer.Close(err);
    // This second Close must add nothing to the record, so the list below ends with a single close
    // of the second handle.
    printer.Close(err);
    EXPECT_EQ(CallNames(),
              (Names{"QDXGetHandle", "QDXCloseHandle", "QDXGetHandle", "QDXCloseHandle"}));
    const auto closes = CallsTo("QDXCloseHandle");
    EXPECT_EQ(closes[0]["handle"].number, first);
    EXPECT_EQ(closes[1]["handle"].number, second);
    // The fake gives a new handle for each open; without that, the two checks above could not tell
    // which handle was closed.
    EXPECT_NE(first, second);
}

TEST_F(PrinterWrapper, AnEarlierHandleIsNeverClosedAgainAfterAFailedOpenThatWroteNone) {
    const struct {
        const char* what;
        bool closedFirst; // the first handle was closed before the failed open
    } cases[] = {
        {"replaced by the failed open", false},
        {"closed, then a failed open", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeqdx::Reset();
        Response failsWithoutHandle = Fails(77);
        // The failing call leaves the handle output untouched. A wrapper that kept the first
        // handle's value there would take it for a new one and close it a second time.
        failsWithoutHandle.writesHandle = false;
        // Only the second QDXGetHandle of the row fails; the first and third opens succeed as
        // usual.
        fakeqdx::ScriptCall("QDXGetHandle", 2, failsWithoutHandle);
        TQDXPrinter printer;
        int32_t err = 0;
        printer.Open(kName, err);
        const uint32_t first = printer.GetHandle();
        if (c.closedFirst)
            printer.Close(err);
        EXPECT_EQ(printer.Open(kName, err), 0); // (closes the first if still open,) then fails
        EXPECT_EQ(err, 77);
        // There is no handle to give back here, so this Close must not reach the library.
        printer.Close(err);
        printer.Open(kName, err);
        printer.Close(err);
        const auto closes = CallsTo("QDXCloseHandle");
        ASSERT_EQ(closes.size(), 2u);
        EXPECT_EQ(closes[0]["handle"].number, first);
        EXPECT_NE(closes[1]["handle"].number, first);
        // Both rows give the same sequence. In the first row the early close comes from inside the
        // second Open, in the other from the explicit Close.
        EXPECT_EQ(CallNames(), (Names{"QDXGetHandle", "QDXCloseHandle", "QDXGetHandle",
                                      "QDXGetHandle", "QDXCloseHandle"}));
    }
}

TEST_F(PrinterWrapper, AFailedOpenIsStillClosed) {
    // Unlike the response with writesHandle off, this failure does hand out a handle, so the
    // wrapper owns it and has to close it.
    fakeqdx::Script("QDXGetHandle", Fails(-2));
    TQDXPrinter printer;
    int32_t err = 0;
    printer.Open(kName, err);
    printer.Close(err);
    EXPECT_EQ(CallNames(), (Names{"QDXGetHandle", "QDXCloseHandle"}));
}

TEST_F(PrinterWrapper, AWrapperThatGoesClosesTheHandleItStillHoldsOnce) {
    const struct {
        const char* what;
        bool openFails; // and still hands out a handle
        bool closedFirst;
        Names calls;
    } cases[] = {
        {"open, then dropped", false, false, {"QDXGetHandle", "QDXCloseHandle"}},
        {"a failed open, then dropped", true, false, {"QDXGetHandle", "QDXCloseHandle"}},
        {"closed, then dropped", false, true, {"QDXGetHandle", "QDXCloseHandle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeqdx::Reset();
        if (c.openFails)
            fakeqdx::Script("QDXGetHandle", Fails(-2));
        {
            // The block ends the wrapper's life before the calls are read, so a close made by its
            // destructor is in the list.
            TQDXPrinter printer;
            int32_t err = 0;
            printer.Open(kName, err);
            if (c.closedFirst)
                printer.Close(err);
        }
        EXPECT_EQ(CallNames(), c.calls);
    }
    fakeqdx::Reset();
    // Destructors are noexcept by default, so an exception escaping from this one would call
    // std::terminate and end the whole test run.
    fakeqdx::Script("QDXCloseHandle", Throws());
    { // a close that throws leaves the destructor quietly
        TQDXPrinter printer;
        int32_t err = 0;
        printer.Open(kName, err);
    }
    EXPECT_EQ(CallNames(), (Names{"QDXGetHandle", "QDXCloseHandle"}));
}

TEST_F(PrinterWrapper, EjectCardCopiesTheCodeInAndDropsWhatComesBack) {
    Response r;
    r.err = 1234;
    fakeqdx::Script("QDXPRNEjectCard", r);
    TQDXPrinter printer;
    int32_t err = 0;
    printer.Open(kName, err);
    int32_t code = 77;
    printer.EjectCard(code);
    // The library receives a copy holding 77 and writes 1234 into it; the copy is dropped and the
    // caller's variable stays 77.
    EXPECT_EQ(code, 77);
    const auto eject = CallsTo("QDXPRNEjectCard").at(0);
    EXPECT_EQ(eject["handle"].number, printer.GetHandle());
    EXPECT_EQ(eject["prnType"].number, 2); // the fake's default printer type
    EXPECT_NE(eject["errValue"].address, &code);
    EXPECT_EQ(eject.errOnEntry, 77);
}

TEST_F(PrinterWrapper, ReadMagTellsTheLibraryEachBuffersCapacity) {
    TQDXPrinter printer;
    int32_t err = 0;
    printer.Open(kName, err);
    uint8_t b1[32], b2[32], b3[32];
    printer.ReadMag(5, b1, b2, b3, err);
    const auto read = CallsTo("QDXPRNReadMag").at(0);
    // Ten arguments: handle, type, track selection, three buffers, three lengths and the error
    // address.
    ASSERT_EQ(read.args.size(), 10u);
    EXPECT_EQ(read["handle"].number, printer.GetHandle());
    EXPECT_EQ(read["prnType"].number, 2);
    EXPECT_EQ(read["trksToRead"].number, 5);
    EXPECT_EQ(read["trkBuf1"].address, b1);
    EXPECT_EQ(read["trkBuf2"].address, b2);
    EXPECT_EQ(read["trkBuf3"].address, b3);
    // Each length needs its own variable, as the library takes them by address; a shared one could
    // not hold three values.
    EXPECT_NE(read["trkLen1"].address, read["trkLen2"].address);
    EXPECT_NE(read["trkLen2"].address, read["trkLen3"].address);
    EXPECT_EQ(read["errValue"].address, &err);
    // The lengths as they stood when the call began: they tell the library that each buffer holds
    // 32 bytes.
    EXPECT_EQ(read.readLengthsIn, (std::array<int32_t, 3>{32, 32, 32}));
}

TEST_F(PrinterWrapper, WriteMagPassesMaskAndTheThreeStrings) {
    TQDXPrinter printer;
    int32_t err = 0;
    printer.Open(kName, err);
    const uint8_t t1[] = "AB", t2[] = "12", t3[] = "";
    printer.WriteMag(3, t1, t2, t3, err);
    const auto write = CallsTo("QDXPRNWriteMag").at(0);
    ASSERT_EQ(write.args.size(), 7u);
    EXPECT_EQ(write["handle"].number, printer.GetHandle());
    EXPECT_EQ(write["prnType"].number, 2);
    EXPECT_EQ(write["trksToWrite"].number, 3);
    EXPECT_EQ(write["trkBuf1"].text, "AB");
    EXPECT_EQ(write["trkBuf2"].text, "12");
    // The third string is compared by address, showing that the caller's pointer goes through
    // uncopied.
    EXPECT_EQ(write["trkBuf3"].address, static_cast<const void*>(t3));
    EXPECT_EQ(write["errValue"].address, &err);
}

TEST_F(PrinterWrapper, GetSDKVerFillsTheThreeNumbers) {
    Response r;
    r.version = {4, 5, 6};
    fakeqdx::Script("QDXPRNGetSDKVer", r);
    // No Open comes first: the version can be asked for without a printer.
    TQDXPrinter printer;
    int32_t major = 0, minor = 0, eng = 0;
    printer.GetSDKVer(major, minor, eng);
    // Three different numbers, so that swapped outputs would show.
    EXPECT_EQ((std::array<int32_t, 3>{major, minor, eng}), (std::array<int32_t, 3>{4, 5, 6}));
    const auto call = CallsTo("QDXPRNGetSDKVer").at(0);
    EXPECT_EQ(call["major"].address, &major);
    EXPECT_EQ(call["minor"].address, &minor);
    EXPECT_EQ(call["engLevel"].address, &eng);
}
