/*
 * Runs the two sample print jobs, front only and both sides, from InitGraphics through drawing and
 * printing to CloseGraphics. A step that returns an error code does not stop the job: the
 * remaining steps run and the message names the last failure. An exception does stop it, but the
 * graphics are still closed, exactly once. The tests make single steps fail or throw through the
 * fake library, then compare the message, the call order and the logged arguments, which also fix
 * the layout of the card.
 */
#include "CQDXPrinter.h"
#include "FakeFixture.h"
#include "JobMessage.h"

#include <algorithm>
#include <map>

using namespace fakeqdx;

namespace {

// These lists serve twice: as the steps to make fail one by one and as the call order expected in
// the log.
const Names& kFrontOnly = kFront;
const Names& kBothSides = kBoth;

// Looked up with at(), which throws for a missing key, so a new library function in either job
// needs an entry here.
const std::map<std::string, std::u16string> kPrefix = {
    {"QDXGDIInitGraphics", u"Printing InitGraphics Error: "},
    {"QDXGDIDrawText", u"Printing DrawText Error: "},
    {"QDXGDIDrawLine", u"Printing DrawLine Error: "},
    {"QDXGDIDrawImageRect", u"Printing DrawImage Error: "},
    {"QDXGDIDrawBarCode", u"Printing DrawBarcode Error: "},
    {"QDXGDIPrintGraphics", u"Printing PrintGraphics Error: "},
    {"QDXGDIClearGraphics", u"Printing ClearGraphics Error: "},
    {"QDXGDICloseGraphics", u"Printing CloseGraphics Error: "},
};

enum class Job { FrontOnly, BothSides };

// The printer, folder and back text are fixed because the tests vary only the job, the front text
// and the scripted responses. The object lives for one job, so nothing carries over between runs
// except the fake's log and scripts.
bool RunJob(Job job, std::u16string& msg, const std::u16string& front = u"Front Side Text") {
    TQDXPrinter printer;
    if (job == Job::FrontOnly)
        return printer.PrintFrontSideOnly(u"Card P", front, u"/opt/bench", msg);
    return printer.PrintBothSides(u"Card P", front, u"/opt/bench", u"Back Side Text", msg);
}

// Gathers only the integer arguments, in call order. Texts, addresses and the line's float
// thickness are left out and need checks of their own.
std::vector<int64_t> Numbers(const fakeqdx::Call& call) {
    std::vector<int64_t> numbers;
    for (const auto& arg : call.args)
        if (arg.kind == fakeqdx::Arg::Kind::Int)
            numbers.push_back(arg.number);
    return numbers;
}

} // namespace

class PrintJobs : public FakeLibraries {};

// Covers every step of both jobs with a negative and a positive code. Both signs count as a
// failure here, unlike in the magnetic stripe job's write and read.
TEST_F(PrintJobs, EachFailingStepIsReportedAndEveryLaterStepStillRuns) {
    for (Job job : {Job::FrontOnly, Job::BothSides}) {
        const Names& steps = job == Job::FrontOnly ? kFrontOnly : kBothSides;
        for (size_t failing = 0; failing < steps.size(); ++failing) {
            for (int32_t code : {-5, 7}) {
                fakeqdx::Reset();
                const std::string& function = steps[failing];
                // A job can call the same function more than once, so the failing step is given as
                // the nth call. The count covers the steps before it and 1 is added: for the
                // second DrawText one earlier call is found, which gives 2.
                const int occurrence =
                    static_cast<int>(std::count(steps.begin(), steps.begin() + failing, function)) +
                    1;
                // Only this one call fails; other calls to the same function succeed, so the
                // message can come from no other step.
                fakeqdx::ScriptCall(function, occurrence, Fails(code));
                std::u16string msg = u"left over";
                EXPECT_TRUE(RunJob(job, msg));
                SCOPED_TRACE(function + " #" + std::to_string(occurrence));
                EXPECT_EQ(msg, kPrefix.at(function) + qdx::ToDecimal(code));
                EXPECT_EQ(CallNames(), steps);
                // Holds also when the close is the failing step: an error from it must not lead to
                // a second try.
                EXPECT_EQ(fakeqdx::Count("QDXGDICloseGraphics"), 1);
            }
        }
    }
}

TEST_F(PrintJobs, ASuccessfulRunLeavesTheMessageEmpty) {
    for (Job job : {Job::FrontOnly, Job::BothSides}) {
        fakeqdx::Reset();
        std::u16string msg = u"left over";
        EXPECT_TRUE(RunJob(job, msg));
        EXPECT_EQ(msg, u"");
        EXPECT_EQ(CallNames(), job == Job::FrontOnly ? kFrontOnly : kBothSides);
    }
}

// The init, image and barcode steps fail in that order, and the message is from the barcode with
// -3. The steps that succeed afterwards do not clear it.
TEST_F(PrintJobs, TheLastFailureWins) {
    fakeqdx::Script("QDXGDIInitGraphics", Fails(-1));
    fakeqdx::Script("QDXGDIDrawImageRect", Fails(-2));
    fakeqdx::Script("QDXGDIDrawBarCode", Fails(-3));
    std::u16string msg;
    RunJob(Job::FrontOnly, msg);
    EXPECT_EQ(msg, u"Printing DrawBarcode Error: -3");

    // The earlier scripts are still in force because nothing was reset, so four functions now
    // fail, and the close comes last with 12.
    fakeqdx::Script("QDXGDICloseGraphics", Fails(12));
    RunJob(Job::BothSides, msg);
    EXPECT_EQ(msg, u"Printing CloseGraphics Error: 12");
}

// Pins the sample card's positions, sizes and colours, so a change to the layout has to be made
// here as well.
TEST_F(PrintJobs, TheSampleCardLayout) {
    std::u16string msg;
    RunJob(Job::BothSides, msg);
    const auto texts = CallsTo("QDXGDIDrawText");
    ASSERT_EQ(texts.size(), 2u);
    // The numbers are x, y, font size, style and colour. The back text differs from the front in
    // x, 30 instead of 35, and in its colour of 0.
    EXPECT_EQ(Numbers(texts[0]), (std::vector<int64_t>{35, 575, 12, 15, 0xFF0000}));
    EXPECT_EQ(texts[0]["text"].text, "Front Side Text");
    EXPECT_EQ(texts[0]["font"].text, "Arial");
    EXPECT_EQ(Numbers(texts[1]), (std::vector<int64_t>{30, 575, 12, 15, 0}));
    EXPECT_EQ(texts[1]["text"].text, "Back Side Text");
    EXPECT_EQ(texts[1]["font"].text, "Arial");

    const auto line = CallsTo("QDXGDIDrawLine").at(0);
    // Both ends have y 300, so the line is horizontal, from x 35 to x 300.
    EXPECT_EQ(Numbers(line), (std::vector<int64_t>{35, 300, 300, 300, 0xFF0000}));
    EXPECT_EQ(line["thickness"].kind, fakeqdx::Arg::Kind::Float);
    EXPECT_EQ(line["thickness"].real, 5.0);

    const auto image = CallsTo("QDXGDIDrawImageRect").at(0);
#ifdef _WIN32
    // The job joins the folder and the image name with the platform's own separator, so the
    // expected path depends on the build.
    EXPECT_EQ(image["path"].text, "/opt/bench\\Pelko.bmp");
#else
    EXPECT_EQ(image["path"].text, "/opt/bench/Pelko.bmp");
#endif
    EXPECT_EQ(Numbers(image), (std::vector<int64_t>{30, 30, 200, 150}));

    const auto barcode = CallsTo("QDXGDIDrawBarCode").at(0);
    EXPECT_EQ(Numbers(barcode), (std::vector<int64_t>{35, 500, 0, 0, 1, 3, 30, 1}));
    EXPECT_EQ(barcode["barcodeData"].text, "123456789");

    EXPECT_EQ(CallsTo("QDXGDIInitGraphics").at(0)["drvName"].text, "Card P");
}

// The two jobs start from different values, which the library can see on entry to its first call,
// so they cannot share one starting value without a visible change.
TEST_F(PrintJobs, TheErrorCodeStartsAtZeroForTheFrontAndMinusOneForBothSides) {
    std::u16string msg;
    RunJob(Job::FrontOnly, msg);
    RunJob(Job::BothSides, msg);
    const auto inits = CallsTo("QDXGDIInitGraphics");
    EXPECT_EQ(inits[0].errOnEntry, 0);
    EXPECT_EQ(inits[1].errOnEntry, -1);
}

// No text is not a reason to skip the step: the library gets a pointer to an empty string, not
// null.
TEST_F(PrintJobs, AnEmptyFrontTextIsStillDrawn) {
    std::u16string msg;
    RunJob(Job::FrontOnly, msg, u"");
    const auto text = CallsTo("QDXGDIDrawText").at(0);
    EXPECT_NE(text["text"].address, nullptr);
    EXPECT_EQ(text["text"].text, "");
}

TEST_F(PrintJobs, AnExceptionPassingThroughStillClosesTheGraphics) {
    for (Job job : {Job::FrontOnly, Job::BothSides}) {
        fakeqdx::Reset();
        fakeqdx::Script("QDXGDIDrawLine", Throws());
        std::u16string msg;
        EXPECT_THROW(RunJob(job, msg), fakeqdx::FakeFailure);
        EXPECT_EQ(fakeqdx::Count("QDXGDICloseGraphics"), 1);
        // The image step comes after the line, so a count of zero shows that the exception ended
        // the drawing, where an error code would have let it go on.
        EXPECT_EQ(fakeqdx::Count("QDXGDIDrawImageRect"), 0);
    }
}

// Closing happens either as the last normal step or as clean-up. If the normal close throws, the
// clean-up that follows must know it was already tried.
TEST_F(PrintJobs, ACloseThatThrowsIsCalledOnceAndNeverEndsTheProgram) {
    const struct {
        const char* what;
        std::vector<const char*> throwing;
    } cases[] = {
        // Already unwinding: the close's own exception is swallowed, the first one reaches the
        // caller (not std::terminate).
        {"during clean-up", {"QDXGDIDrawLine", "QDXGDICloseGraphics"}},
        // On the normal path the close's exception reaches the caller.
        {"at the end", {"QDXGDICloseGraphics"}},
    };
    for (const auto& c : cases) {
        for (Job job : {Job::FrontOnly, Job::BothSides}) {
            SCOPED_TRACE(c.what);
            fakeqdx::Reset();
            for (const char* function : c.throwing)
                fakeqdx::Script(function, Throws());
            std::u16string msg;
            EXPECT_THROW(RunJob(job, msg), fakeqdx::FakeFailure);
            EXPECT_EQ(fakeqdx::Count("QDXGDICloseGraphics"), 1) << "closed once";
        }
    }
}
