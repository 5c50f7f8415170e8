// One operator request: which library calls run and what the status line says.
#include "WindowFixture.h"

#include <QCoreApplication>
#include <QMouseEvent>

using fakeqdx::CallNames;
using fakeqdx::Response;
using Names = std::vector<std::string>;

namespace {

// Builds the answer of a library call that fails: result 0 together with the code the status line
// should show. The table below also has a row that sets the code and leaves the result at its
// default, so both kinds of answer are covered.
Response Fails(int32_t code) {
    Response r;
    r.result = 0;
    r.err = code;
    return r;
}

// The open check, expected first in each row that has a printer picked. No close follows it in
// this list: the handle stays open, which is why the stripe lists below begin with a close.
const Names kOpen = {"QDXGetHandle"};
// The stripe job's open closes the handle the open check left first.
const Names kMagNoEject = {"QDXCloseHandle", "QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag",
                           "QDXCloseHandle"};
// The stripe job when no front is asked for. The eject stands between the read and the close
// because it needs the handle. With a front to print the eject is left out, so the card is still
// in the printer for the print job.
const Names kMagEject = {"QDXCloseHandle", "QDXGetHandle",    "QDXPRNWriteMag",
                         "QDXPRNReadMag",  "QDXPRNEjectCard", "QDXCloseHandle"};
// Also the expected list when one of these calls fails: the rows that script a failing image or
// print call still expect the whole sequence, so the graphics context gets closed.
const Names kFront = {"QDXGDIInitGraphics",  "QDXGDIDrawText",    "QDXGDIDrawLine",
                      "QDXGDIDrawImageRect", "QDXGDIDrawBarCode", "QDXGDIPrintGraphics",
                      "QDXGDICloseGraphics"};
// One context serves both sides. The clear between the two prints empties the canvas before the
// back is drawn, and the back has a text but no line, picture or bar code.
const Names kBoth = {"QDXGDIInitGraphics",  "QDXGDIDrawText",    "QDXGDIDrawLine",
                     "QDXGDIDrawImageRect", "QDXGDIDrawBarCode", "QDXGDIPrintGraphics",
                     "QDXGDIClearGraphics", "QDXGDIDrawText",    "QDXGDIPrintGraphics",
                     "QDXGDICloseGraphics"};

// Puts the call lists one behind the other in the order given, so that a row can name its jobs:
// open check, then stripe, then print.
Names Join(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// Runs one request per row and compares the final status line and the exact order of library
// calls. The four flags of a row are pick, front, back and check. With no printer picked no
// library call may happen at all.
TEST_F(Window, RequestsAndTheirFinalStatus) {
    const struct {
        const char* what;
        bool pick, front, back, check;
        std::vector<std::pair<const char*, Response>> script;
        Names calls;
        QString status;
    } cases[] = {
        {"nothing picked", false, true, true, true, {}, {}, "No Printer Selected"},
        {"open fails",
         true,
         true,
         true,
         true,
         {{"QDXGetHandle", Fails(-3)}},
         kOpen,
         "Mag Encoder Open Error: -3"},
        {"open reports a code",
         true,
         true,
         false,
         false,
         {{"QDXGetHandle",
           [] {
               // The result keeps its default here and the code alone is set: a code of 5 must end
               // the request like a failed open.
               Response r;
               r.err = 5;
               return r;
           }()}},
         kOpen,
         "Mag Encoder Open Error: 5"},
        {"nothing ticked",
         true,
         false,
         false,
         false,
         {},
         kOpen,
         "Front must be checked for printing"},
        {"back alone", true, false, true, false, {}, kOpen, "Front must be checked for printing"},
        {"check alone ejects",
         true,
         false,
         false,
         true,
         {},
         Join({kOpen, kMagEject}),
         "Front must be checked for printing"},
        {"front",
         true,
         true,
         false,
         false,
         {},
         Join({kOpen, kFront}),
         "Printing Successfully completed"},
        {"front and back",
         true,
         true,
         true,
         false,
         {},
         Join({kOpen, kBoth}),
         "Printing Successfully completed"},
        {"check and front keep the card in",
         true,
         true,
         false,
         true,
         {},
         Join({kOpen, kMagNoEject, kFront}),
         "Printing Successfully completed"},
        {"all three",
         true,
         true,
         true,
         true,
         {},
         Join({kOpen, kMagNoEject, kBoth}),
         "Printing Successfully completed"},
        {"print job fails",
         true,
         true,
         false,
         false,
         {{"QDXGDIDrawImageRect", Fails(204)}},
         Join({kOpen, kFront}),
         "Printing DrawImage Error: 204"},
        {"both sides, the back fails",
         true,
         true,
         true,
         false,
         {{"QDXGDIClearGraphics", Fails(-2)}},
         Join({kOpen, kBoth}),
         "Printing ClearGraphics Error: -2"},
        {"stripe mismatch",
         true,
         true,
         true,
         true,
         {{"QDXPRNWriteMag", Fails(3)}},
         Join({kOpen, kMagNoEject, kBoth}),
         "Mag Error: Encoded vs. Read; Printing Successfully completed"},
        {"stripe write fails, read matches, no front",
         true,
         false,
         false,
         true,
         {{"QDXPRNWriteMag", Fails(3)},
          {"QDXPRNReadMag",
           [] {
               // These are the tracks the window writes, so the comparison passes and the write's
               // own error 3 is shown. In the stripe mismatch row the same failing write has no
               // scripted read, and the mismatch text is expected instead.
               Response r;
               r.tracks = {"ABCDEFGH", "12345678", "87654321"};
               return r;
           }()}},
         Join({kOpen, kMagEject}),
         "Mag Encoder WriteMag Error: 3; Front must be checked for printing"},
        {"stripe and print both fail",
         true,
         true,
         false,
         true,
         {{"QDXPRNReadMag", Fails(-9)}, {"QDXGDIPrintGraphics", Fails(8)}},
         Join({kOpen, kMagNoEject, kFront}),
         "Mag Encoder ReadMag Error: -9; Printing PrintGraphics Error: 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest calls SetUp() once per test, so the loop repeats it for each row: the
        // previous row's scripts must go and the version answers must be back before Start() opens
        // a new window.
        SetUp();
        Start();
        if (c.pick)
            Pick("Card A");
        Tick(c.front, c.back, c.check);
        // Drops the calls made while the window started, or they would show up in the compared
        // list. It has to come before the row's own scripts are set.
        fakeqdx::Reset();
        for (const auto& [function, response] : c.script)
            fakeqdx::Script(function, response);
        Submit();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(CallNames(), c.calls);
    }
}

TEST_F(Window, RequestPassesTheFixedSampleData) {
    Start();
    Pick("Card A");
    Tick(true, true, true);
    fakeqdx::Reset();
    Submit();
    EXPECT_EQ(fakeqdx::CallsTo("QDXGetHandle").at(0).args[1].text, "Card A");
    // The error variable holds -1 when the open is entered, so a library that leaves it untouched
    // does not seem to have reported 0.
    EXPECT_EQ(fakeqdx::CallsTo("QDXGetHandle").at(0).errOnEntry, -1);
    const auto write = fakeqdx::CallsTo("QDXPRNWriteMag").at(0);
    EXPECT_EQ(write.args[2].number, 7);
    EXPECT_EQ(write.args[3].text, "ABCDEFGH");
    EXPECT_EQ(write.args[4].text, "12345678");
    EXPECT_EQ(write.args[5].text, "87654321");
    // The front is drawn first, so the first text call carries the front's text and the second one
    // the back's.
    const auto texts = fakeqdx::CallsTo("QDXGDIDrawText");
    EXPECT_EQ(texts.at(0).args[2].text, "Front Side Text");
    EXPECT_EQ(texts.at(1).args[2].text, "Back Side Text");
    EXPECT_EQ(fakeqdx::CallsTo("QDXGDIInitGraphics").at(0).args[0].text, "Card A");
    EXPECT_EQ(QString::fromStdString(fakeqdx::CallsTo("QDXGDIDrawImageRect").at(0).args[0].text),
              QCoreApplication::applicationDirPath() + "/Pelko.bmp");
}

TEST_F(Window, TheWindowIsBusyAndIgnoresClicksDuringARequest) {
    Start();
    Pick("Card A");
    Tick(true, false, false);
    fakeqdx::Reset();
    bool busy = false;
    Response working;
    // Runs while the print call is in progress, which is when the cursor must show the wait and a
    // click must have no effect.
    working.during = [&] {
        // The pointer is tested first because Qt returns null when no override cursor is set.
        busy = QApplication::overrideCursor() &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The operator clicks Submit again while the printer works.
        QPushButton* submit = Get<QPushButton>("btnSubmit");
        const QPoint at(10, 10);
        const QPointF global = submit->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(submit,
                                        new QMouseEvent(type, QPointF(at), global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    };
    fakeqdx::Script("QDXGDIPrintGraphics", working);
    Submit();
    // Delivers clicks that may still be queued. One that got through would show as a second
    // QDXGetHandle in the count below.
    QApplication::processEvents();
    EXPECT_TRUE(busy);
    // Qt keeps override cursors on a stack, so null means that each one set during the request was
    // also restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(fakeqdx::Count("QDXGetHandle"), 1);
    EXPECT_EQ(Status(), "Printing Successfully completed");
    Submit(); // and the window takes the next request as usual
    EXPECT_EQ(fakeqdx::Count("QDXGetHandle"), 2);
}
