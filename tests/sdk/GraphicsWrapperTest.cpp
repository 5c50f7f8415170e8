/*
 * Checks that TQDXGraphics passes its arguments to the QDXGDI functions in the right places and
 * hands back their results and error codes untouched. The fake library logs each call by argument
 * name and answers with scripted responses, so a test scripts, calls the wrapper and then reads
 * the log. The state that matters is the device context: InitGraphics has the library write it
 * into the object, and PrintGraphics and CloseGraphics later pass it on by value. The fixture
 * resets the log and scripts before each test.
 */
#include "CQDXGraphics.h"
#include "FakeFixture.h"

using namespace fakeqdx;

class GraphicsWrapper : public FakeLibraries {};

namespace {
// Byte arrays because the drawing calls take text as bytes; IsPrinterReady is the call here that
// takes UTF-16 and converts it.
const uint8_t kName[] = "Card P";
const uint8_t kText[] = "Hello";
const uint8_t kFont[] = "Arial";
} // namespace

TEST_F(GraphicsWrapper, OnlyPrintAndCloseHandTheLibraryTheDeviceContext) {
    Response r;
    // An arbitrary value that the fake writes during init, so finding it again in the print and
    // close calls proves it was stored and passed on.
    r.hDC = 0x5150;
    fakeqdx::Script("QDXGDIInitGraphics", r);
    TQDXGraphics graphics;
    int32_t err = 0;
    EXPECT_EQ(graphics.InitGraphics(kName, err), 1);
    const auto init = CallsTo("QDXGDIInitGraphics").at(0);
    ASSERT_EQ(init.args.size(), 3u);
    EXPECT_EQ(init["drvName"].text, "Card P");
    // Init receives the address of the context so that the library can fill it in, whereas print
    // and close receive the value.
    EXPECT_NE(init["hDC"].address, nullptr);
    // The caller's own variable must reach the library, not a local copy, so the address is
    // compared rather than the value.
    EXPECT_EQ(init["errValue"].address, &err);

    // Nearly all numbers in these calls differ from one another, so two swapped arguments would
    // show in the log.
    graphics.DrawText(1, 2, kText, kFont, 12, 15, 0xFF0000, err);
    graphics.DrawLine(3, 4, 5, 6, 0x00FF00, 5.0f, err);
    graphics.DrawImageRect(kName, 7, 8, 9, 10, err);
    graphics.DrawBarcode(11, 12, 90, 0, 2, 3, 30, 1, kText, err);
    graphics.ClearGraphics(err);
    graphics.PrintGraphics(err);
    graphics.CloseGraphics(err);

    const auto text = CallsTo("QDXGDIDrawText").at(0);
    ASSERT_EQ(text.args.size(), 8u);
    EXPECT_EQ(text["x"].number, 1);
    EXPECT_EQ(text["y"].number, 2);
    EXPECT_EQ(text["text"].text, "Hello");
    EXPECT_EQ(text["font"].text, "Arial");
    EXPECT_EQ(text["fontSize"].number, 12);
    EXPECT_EQ(text["fontStyle"].number, 15);
    EXPECT_EQ(text["color"].number, 0xFF0000);
    EXPECT_EQ(text["errValue"].address, &err);

    const auto line = CallsTo("QDXGDIDrawLine").at(0);
    ASSERT_EQ(line.args.size(), 7u);
    EXPECT_EQ((std::vector<int64_t>{line["x1"].number, line["y1"].number, line["x2"].number,
                                    line["y2"].number}),
              (std::vector<int64_t>{3, 4, 5, 6}));
    EXPECT_EQ(line["color"].number, 0x00FF00);
    // The kind is checked as well as the value, since a thickness passed as an integer would also
    // read as 5.
    EXPECT_EQ(line["thickness"].kind, Arg::Kind::Float);
    EXPECT_EQ(line["thickness"].real, 5.0);
    EXPECT_EQ(line["errValue"].address, &err);

    const auto image = CallsTo("QDXGDIDrawImageRect").at(0);
    ASSERT_EQ(image.args.size(), 6u);
    EXPECT_EQ(image["path"].text, "Card P");
    EXPECT_EQ((std::vector<int64_t>{image["x"].number, image["y"].number, image["width"].number,
                                    image["height"].number}),
              (std::vector<int64_t>{7, 8, 9, 10}));
    EXPECT_EQ(image["errValue"].address, &err);

    const auto barcode = CallsTo("QDXGDIDrawBarCode").at(0);
    ASSERT_EQ(barcode.args.size(), 10u);
    std::vector<int64_t> numbers;
    // Read by position, unlike the other calls, so the order of the eight integers is itself under
    // test; the data and the error address follow them.
    for (int i = 0; i < 8; ++i)
        numbers.push_back(barcode.args[i].number); // the eight integers, in the order received
    EXPECT_EQ(numbers, (std::vector<int64_t>{11, 12, 90, 0, 2, 3, 30, 1}));
    EXPECT_EQ(barcode["barcodeData"].text, "Hello");
    EXPECT_EQ(barcode["errValue"].address, &err);

    const auto clear = CallsTo("QDXGDIClearGraphics").at(0);
    ASSERT_EQ(clear.args.size(), 1u);
    EXPECT_EQ(clear["errValue"].address, &err);

    for (const char* f : {"QDXGDIPrintGraphics", "QDXGDICloseGraphics"}) {
        const auto call = CallsTo(f).at(0);
        ASSERT_EQ(call.args.size(), 2u) << f;
        EXPECT_EQ(call["hDC"].kind, Arg::Kind::Int) << f;
        EXPECT_EQ(call["hDC"].number, 0x5150) << f;
        EXPECT_EQ(call["errValue"].address, &err) << f;
    }
}

TEST_F(GraphicsWrapper, ADeviceContextIsPassedEvenAfterAFailedInit) {
    fakeqdx::Script("QDXGDIInitGraphics", Fails(-9)); // still writes a device context
    TQDXGraphics graphics;
    int32_t err = 0;
    EXPECT_EQ(graphics.InitGraphics(kName, err), 0);
    EXPECT_EQ(err, -9);
    graphics.PrintGraphics(err);
    // The test never sets 0x201: it is what the fake wrote during the failed init. The wrapper
    // therefore keeps the context whatever the result was, and does not clear it on failure.
    EXPECT_EQ(CallsTo("QDXGDIPrintGraphics").at(0)["hDC"].number, 0x201);

    TQDXGraphics fresh; // nothing was ever written into its device context
    fresh.CloseGraphics(err);
    // A context belongs to its own object and starts at zero, so the value held by the other
    // object does not appear here.
    EXPECT_EQ(CallsTo("QDXGDICloseGraphics").at(0)["hDC"].number, 0);
}

// Result and code are varied independently, giving six rounds. Pairs such as result 1 with code
// -3, or result 0 with code 0, show that the wrapper never derives one from the other.
TEST_F(GraphicsWrapper, ResultsAndCodesComeBackUnchanged) {
    const char* functions[] = {
        "QDXGDIInitGraphics",  "QDXGDIDrawText",      "QDXGDIDrawLine",
        "QDXGDIDrawImageRect", "QDXGDIDrawBarCode",   "QDXGDIPrintGraphics",
        "QDXGDIClearGraphics", "QDXGDICloseGraphics", "QDXGDIIsPrinterReady"};
    for (int32_t code : {-3, 0, 8}) {
        for (int32_t result : {0, 1}) {
            // Clears the previous round's scripts, which would otherwise still be in place.
            fakeqdx::Reset();
            Response r;
            r.result = result;
            r.err = code;
            for (const char* f : functions)
                fakeqdx::Script(f, r);
            TQDXGraphics g;
            std::vector<std::pair<int32_t, int32_t>> seen;
            // 1000 is none of the scripted codes, so a call that fails to write its error code is
            // noticed.
            int32_t err = 1000;
            // The wrapper call is the argument and so finishes before this body runs, which means
            // err already holds its code when it is recorded. Setting it back to 1000 keeps one
            // call's code from passing for the next one's.
            auto check = [&](int32_t got) {
                seen.push_back({got, err});
                err = 1000;
            };
            check(g.InitGraphics(kName, err));
            check(g.DrawText(0, 0, kText, kFont, 1, 0, 0, err));
            check(g.DrawLine(0, 0, 1, 1, 0, 1.0f, err));
            check(g.DrawImageRect(kName, 0, 0, 1, 1, err));
            check(g.DrawBarcode(0, 0, 0, 0, 1, 1, 1, 0, kText, err));
            check(g.PrintGraphics(err));
            check(g.ClearGraphics(err));
            check(g.CloseGraphics(err));
            check(g.IsPrinterReady(u"P", err));
            // One identical pair for each of the nine calls above; a call added there needs this
            // count and the list of functions changed too.
            const std::vector<std::pair<int32_t, int32_t>> expected(9, {result, code});
            EXPECT_EQ(seen, expected);
        }
    }
}

// An empty name must arrive as an empty string, not as a null pointer. U+0141 keeps only its low
// byte, 0x41, so the second name arrives as "PA".
TEST_F(GraphicsWrapper, IsPrinterReadyConvertsTheName) {
    TQDXGraphics graphics;
    int32_t err = 0;
    graphics.IsPrinterReady(u"", err);
    graphics.IsPrinterReady(u"P\u0141", err);
    const auto calls = CallsTo("QDXGDIIsPrinterReady");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0]["drvName"].address, nullptr);
    EXPECT_EQ(calls[0]["drvName"].text, "");
    EXPECT_EQ(calls[1]["drvName"].text, "PA");
    EXPECT_EQ(calls[1]["errValue"].address, &err);
}

TEST_F(GraphicsWrapper, GetSDKVerFillsTheThreeNumbers) {
    Response r;
    r.version = {1, 2, 3};
    fakeqdx::Script("QDXGDIGetSDKVer", r);
    TQDXGraphics graphics;
    int32_t major = 0, minor = 0, eng = 0;
    graphics.GetSDKVer(major, minor, eng);
    // Three different numbers, so a mix-up between major, minor and eng would be seen.
    EXPECT_EQ((std::array<int32_t, 3>{major, minor, eng}), (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(CallsTo("QDXGDIGetSDKVer").at(0)["major"].address, &major);
}
