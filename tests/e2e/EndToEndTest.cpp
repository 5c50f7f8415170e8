// The whole program on the virtual card printer: the window, the binding and both libraries.
#include "QtPrinting.h"
#include "SimTestSupport.h"
#include "WindowDriver.h"
#include "base/Errors.h"
#include "control/Control.h"
#include "printer/Printers.h"
#include "window/TMainForm.h"

#include <gtest/gtest.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Each test sends requests through a real TMainForm with the helpers PrepareRequest, Submit and
// Exit, then judges them by the status line and by the files left in the printer's output folder.
// Faults come in through environment variables that last for one scope. The printers and the call
// counters are singletons shared by the whole process, so the fixture resets the printers before a
// test, and call counts are compared as differences.
const char* const kPrinter = "E2E Card Printer";

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { qdxsim::Printers::Instance().Reset(); }

    // Runs one request with the boxes ticked and returns the final status line.
    QString Submit(Ticked ticked) {
        // A new window for each request, so no handle or ticked box carries over from the one
        // before.
        TMainForm form([] { return QStringList{kPrinter, "Other Printer"}; });
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning QString cannot do.
        EXPECT_TRUE(PrepareRequest(form, kPrinter, ticked));
        // The :: is needed: inside the fixture, plain Submit finds the member, which hides the
        // driver's function.
        const QString status = ::Submit(form);
        EXPECT_TRUE(Exit(form));
        return status;
    }

    std::vector<fs::path> Cards() const { return CardFolders(out.path() / kPrinter); }

    // Must stay declared before output, whose initialiser reads out.path(); members are built in
    // this order and destroyed in reverse.
    TempDir out;
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
};

} // namespace

TEST_F(EndToEnd, FrontBackAndStripeOnOneCard) {
    EXPECT_EQ(Submit(Ticked::Front | Ticked::Back | Ticked::Check),
              "Printing Successfully completed");
    const auto cards = Cards();
    // Fatal, because cards[0] is read below.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(ReadTextFile(cards[0] / "stripe.txt"),
              "track1=ABCDEFGH\ntrack2=12345678\ntrack3=87654321\n");

    const auto front = LoadPng(cards[0] / "front.png");
    ASSERT_TRUE(front);
    EXPECT_EQ(DecodeBarcodes(*front), std::vector<std::string>{"123456789"});
    // Our sample picture, found beside the executable, with its dark frame at the rectangle's edge.
    const Rgb frame = front->At(31, 31);
    EXPECT_LT(frame.r + frame.g + frame.b, 150);
    // The points bracket the picture's edges: 31 and 228 across still hit the dark frame, while 29
    // and 230, two pixels further out, are already white.
    EXPECT_EQ(front->At(228, 178), frame);
    EXPECT_TRUE(front->At(29, 29).IsWhite());
    EXPECT_TRUE(front->At(230, 180).IsWhite());
    EXPECT_EQ(front->At(100, 300), (Rgb{0, 0, 255}));
    EXPECT_GT(front->InkIn(35, 575, 1012, 638), 500);

    const auto back = LoadPng(cards[0] / "back.png");
    ASSERT_TRUE(back);
    // The two regions meet at 575: nothing is drawn above that row on the back, and its ink lies
    // below.
    EXPECT_EQ(back->InkIn(0, 0, 1012, 575), 0);
    EXPECT_GT(back->InkIn(30, 575, 1012, 638), 500);
}

// The status asks for Front, yet the stripe has been written by then and the card has come out
// with no front image.
TEST_F(EndToEnd, TheStripeAloneEjectsTheCard) {
    EXPECT_EQ(Submit(Ticked::Check), "Front must be checked for printing");
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_FALSE(fs::exists(cards[0] / "front.png"));
    EXPECT_EQ(ReadTextFile(cards[0] / "stripe.txt"),
              "track1=ABCDEFGH\ntrack2=12345678\ntrack3=87654321\n");
}

TEST_F(EndToEnd, FaultsShowInTheStatusLine) {
    const struct {
        const char* variable;
        const char* value;
        QString status;
    } cases[] = {
        {"QDX_SIM_FAIL", "QDXGDIDrawBarCode=55", "Printing DrawBarcode Error: 55"},
        {"QDX_SIM_FAIL", "QDXGetHandle=-4", "Mag Encoder Open Error: -4"},
        // Nothing was written, so the read-back differs too, and that message wins.
        {"QDX_SIM_FAIL", "QDXPRNWriteMag=9",
         "Mag Error: Encoded vs. Read; Printing Successfully completed"},
        {"QDX_SIM_STRIPE", "2=corrupt",
         "Mag Error: Encoded vs. Read; Printing Successfully completed"},
        {"QDX_SIM_OFFLINE", kPrinter, "Mag Encoder Open Error: 102"},
    };
    // The fault lasts for one turn of the loop, so the cases do not add up. A failing code shows
    // in the status where the call's own error is reported, as 55 does for the barcode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedEnv fault(c.variable, c.value);
        EXPECT_EQ(Submit(Ticked::Front | Ticked::Check), c.status);
    }
}

TEST_F(EndToEnd, AHandleIsClosedOnceEvenWhenItsReplacementFailsToOpen) {
    qdxsim::Printers& printers = qdxsim::Printers::Instance();
    qdxsim::Control& control = qdxsim::Control::Instance();
    // Counts run on from earlier tests, so only the difference from here is meaningful.
    const int closesBefore = control.CallCount("QDXCloseHandle");
    const int closedTwiceBefore = control.CallsEndedWith("QDXCloseHandle", qdxsim::kClosedHandle);
    // The fault spares the first open and hits the second: request 1 opens a handle, request 2
    // closes it and then fails with 77. Exit must then find nothing to close, which leaves one
    // close in all.
    ScopedEnv fault("QDX_SIM_FAIL", "QDXGetHandle=77@2");
    {
        TMainForm form([] { return QStringList{kPrinter}; });
        ASSERT_TRUE(PrepareRequest(form, kPrinter, Ticked::None)); // the open check alone
        EXPECT_EQ(::Submit(form), "Front must be checked for printing");
        EXPECT_EQ(::Submit(form), "Mag Encoder Open Error: 77"); // closes the first handle
        EXPECT_TRUE(Exit(form));
    }
    EXPECT_EQ(control.CallCount("QDXCloseHandle") - closesBefore, 1);
    EXPECT_EQ(control.CallsEndedWith("QDXCloseHandle", qdxsim::kClosedHandle), closedTwiceBefore);
    EXPECT_EQ(printers.OpenHandleCount(), 0u);
}
